// position.cpp: a window's styles, rectangles and position: GetWindowLongA, GetWindowRect,
// GetClientRect, MoveWindow and SetWindowPos.
#include <windows.h>

#include <cstdint>

#include "kernel/no_throw.h"
#include "user/activation.h"
#include "user/paint.h"
#include "user/window.h"

using vek::user::Lookup;
using vek::user::Window;

namespace {

// The far edge of a side that starts at `from` and is `length` long, kept within LONG.
LONG FarEdge(int from, int length) {
  // The sum is made in 64 bits because int could overflow: from 2147483000 with length 1000 gives
  // 2147484000, which is cut to 2147483647.
  const long long edge = static_cast<long long>(from) + length;
  return static_cast<LONG>(edge > INT32_MAX ? INT32_MAX : edge < INT32_MIN ? INT32_MIN : edge);
}

}  // namespace

WINBASEAPI LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  const Window* window = Lookup(hWnd);
  if (!window) return 0;
  switch (nIndex) {
    case GWL_STYLE:
      // ShowTopLevel and HideTopLevel set and clear WS_VISIBLE here, so the style follows the
      // window's visibility.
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

// The stored client rectangle shares the outer one's coordinates, so it is shifted to start at
// 0,0: 104,123,296,196 becomes 0,0,192,73.
WINBASEAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  const Window* window = Lookup(hWnd);
  if (!window || !lpRect) return FALSE;
  *lpRect = RECT{0, 0, window->client_rect.right - window->client_rect.left,
                 window->client_rect.bottom - window->client_rect.top};
  return TRUE;
}

WINBASEAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    Window* window = Lookup(hWnd);
    if (!window) return FALSE;
    vek::user::PlaceWindow(*window, RECT{X, Y, FarEdge(X, nWidth), FarEdge(Y, nHeight)});
    // PlaceWindow already invalidates after a change of size, so bRepaint matters only when the
    // size stays the same.
    if (bRepaint) vek::user::InvalidateWhole(*window, true);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                    UINT uFlags) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    Window* window = Lookup(hWnd);
    if (!window) return FALSE;
    RECT bounds = window->window_rect;
    // The size is taken before the corner moves: a window from 10 to 110 moved to X 50 keeps its
    // width of 100 and ends at 150.
    const int width = (uFlags & SWP_NOSIZE) ? bounds.right - bounds.left : cx;
    const int height = (uFlags & SWP_NOSIZE) ? bounds.bottom - bounds.top : cy;
    if (!(uFlags & SWP_NOMOVE)) {
      bounds.left = X;
      bounds.top = Y;
    }
    bounds.right = FarEdge(bounds.left, width);
    bounds.bottom = FarEdge(bounds.top, height);
    vek::user::PlaceWindow(*window, bounds);
    // Restacking comes before showing, so a show that activates still ends at the top, whatever
    // hWndInsertAfter asked for.
    if (!(uFlags & SWP_NOZORDER)) vek::user::Restack(hWnd, hWndInsertAfter);

    // Showing activates unless asked not to; so does repositioning a shown window.
    if (uFlags & SWP_HIDEWINDOW) {
      // Hiding is tested first and so wins when both the hide and show flags are set.
      vek::user::HideTopLevel(hWnd);
    } else if (uFlags & SWP_SHOWWINDOW) {
      vek::user::ShowTopLevel(hWnd, !(uFlags & SWP_NOACTIVATE), false);
    } else if (!(uFlags & SWP_NOACTIVATE) && window->visible) {
      vek::user::Activate(hWnd, WA_ACTIVE);
    }
    return TRUE;
  });
}
