// position.cpp: a window's styles, rectangles and position: GetWindowLongA, GetWindowRect,
// GetClientRect, MoveWindow and SetWindowPos.
#include <windows.h>

#include "user/activation.h"
#include "user/paint.h"
#include "user/window.h"

using vek::user::Lookup;
using vek::user::Window;

WINBASEAPI LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  const Window* window = Lookup(hWnd);
  if (!window) return 0;
  switch (nIndex) {
    case GWL_STYLE:
      return static_cast<LONG>(window->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(window->ex_style);
    default:
      return 0;
  }
}

WINBASEAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  const Window* window = Lookup(hWnd);
  if (!window || !lpRect) return FALSE;
  *lpRect = window->window_rect;
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  const Window* window = Lookup(hWnd);
  if (!window || !lpRect) return FALSE;
  *lpRect = RECT{0, 0, window->client_rect.right - window->client_rect.left,
                 window->client_rect.bottom - window->client_rect.top};
  return TRUE;
}

WINBASEAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  Window* window = Lookup(hWnd);
  if (!window) return FALSE;
  vek::user::PlaceWindow(*window, RECT{X, Y, X + nWidth, Y + nHeight});
  if (bRepaint) vek::user::InvalidateWhole(*window, true);
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                    UINT uFlags) {
  Window* window = Lookup(hWnd);
  if (!window) return FALSE;
  RECT bounds = window->window_rect;
  if (!(uFlags & SWP_NOMOVE)) {
    bounds.right += X - bounds.left;
    bounds.bottom += Y - bounds.top;
    bounds.left = X;
    bounds.top = Y;
  }
  if (!(uFlags & SWP_NOSIZE)) {
    bounds.right = bounds.left + cx;
    bounds.bottom = bounds.top + cy;
  }
  vek::user::PlaceWindow(*window, bounds);
  if (!(uFlags & SWP_NOZORDER)) vek::user::Restack(hWnd, hWndInsertAfter);

  // Showing activates unless asked not to; so does repositioning a shown window.
  if (uFlags & SWP_HIDEWINDOW) {
    vek::user::HideTopLevel(hWnd);
  } else if (uFlags & SWP_SHOWWINDOW) {
    vek::user::ShowTopLevel(hWnd, !(uFlags & SWP_NOACTIVATE), false);
  } else if (!(uFlags & SWP_NOACTIVATE) && window->visible) {
    vek::user::Activate(hWnd, WA_ACTIVE);
  }
  return TRUE;
}
