// defwindow.cpp: the default processing of a window's messages, DefWindowProcA.
#include <windows.h>
#include "kernel/no_throw.h"

WINBASEAPI LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return vek::NoThrow<LRESULT>(0, [&]() -> LRESULT {
    switch (Msg) {
      case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
      case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close.
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
      case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
      case WM_PAINT: {
        // Nothing to draw by default; painting validates the window.
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
      }
      default:
        // Everything else, WM_ERASEBKGND included (a window of its own has no background
        // colour), needs nothing.
        return 0;
    }
  });
}
