// paint.cpp: InvalidateRect, BeginPaint and EndPaint, and the update regions behind them.
//
// BeginPaint takes the update region (the window is valid from then on, so an invalidation
// made while painting is kept for the next WM_PAINT), hands out a client context and sends
// WM_ERASEBKGND when an erase is pending; EndPaint gives the context back and shows what
// was drawn, if anything.
#include "user/paint.h"

#include <algorithm>

#include "gdi/surface_dc.h"
#include "kernel/no_throw.h"

namespace vek::user {
namespace {

RECT ClientBounds(const Window& window) {
  return RECT{0, 0, window.client_rect.right - window.client_rect.left,
              window.client_rect.bottom - window.client_rect.top};
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

void Invalidate(Window& window, const RECT* area, bool erase) {
  const RECT bounds = ClientBounds(window);
  const RECT part = area ? Intersect(*area, bounds) : bounds;
  if (Empty(part)) return;
  window.update = window.invalid ? Union(window.update, part) : part;
  window.invalid = true;
  window.erase = window.erase || erase;
}

}  // namespace

void InvalidateWhole(Window& window, bool erase) { Invalidate(window, nullptr, erase); }

HWND WindowToPaint() {
  for (HWND candidate : TopLevelWindows()) {
    const Window* window = Lookup(candidate);
    if (window && window->visible && window->invalid) return candidate;
  }
  return nullptr;
}

}  // namespace vek::user

using vek::user::Lookup;
using vek::user::Window;

WINBASEAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    if (!hWnd) {
      // No window named: every window is invalidated whole, as on the platform.
      for (HWND each : vek::user::TopLevelWindows())
        if (Window* window = Lookup(each)) vek::user::InvalidateWhole(*window, bErase != FALSE);
      return TRUE;
    }
    Window* window = Lookup(hWnd);
    if (!window) return FALSE;
    vek::user::Invalidate(*window, lpRect, bErase != FALSE);
    return TRUE;
  });
}

WINBASEAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  return vek::NoThrow<HDC>(nullptr, [&]() -> HDC {
    Window* window = Lookup(hWnd);
    if (!window || !lpPaint) return nullptr;
    const RECT area = window->invalid ? window->update : RECT{};
    const bool erase = window->erase;
    window->update = RECT{};
    window->invalid = false;
    window->erase = false;
    window->painting = area;

    const HDC dc = GetDC(hWnd);
    const bool erased = !erase || SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;

    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = dc;
    lpPaint->fErase = !erased;
    lpPaint->rcPaint = area;
    return dc;
  });
}

WINBASEAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    if (!lpPaint) return FALSE;
    Window* window = Lookup(hWnd);
    if (!window) return FALSE;
    window->painting = RECT{};
    bool drew = false;
    if (lpPaint->hdc && vek::gdi::SurfaceDCWindow(lpPaint->hdc) == hWnd) {
      drew = vek::gdi::SurfaceDCDrew(lpPaint->hdc);
      vek::gdi::ReleaseSurfaceDC(lpPaint->hdc);
    }
    if (drew) vek::user::Present(*window);
    return TRUE;
  });
}
