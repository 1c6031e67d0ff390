// dc.cpp: GetDC, GetWindowDC and ReleaseDC: contexts that draw onto a window's surface.
//
// A client context has its origin at the client area's top-left corner and is not clipped
// to the update region; a window context covers the whole window. Releasing a context of a
// shown window that drew hands what it drew to the display.
#include <windows.h>

#include "gdi/surface_dc.h"
#include "kernel/no_throw.h"
#include "user/window.h"

using vek::user::Lookup;
using vek::user::Window;

WINBASEAPI HDC WINAPI GetDC(HWND hWnd) {
  return vek::NoThrow<HDC>(nullptr, [&]() -> HDC {
    Window* window = Lookup(hWnd);
    if (!window) return nullptr;
    const POINT origin{window->client_rect.left - window->window_rect.left,
                       window->client_rect.top - window->window_rect.top};
    const SIZE extent{window->client_rect.right - window->client_rect.left,
                      window->client_rect.bottom - window->client_rect.top};
    return vek::gdi::CreateSurfaceDC(hWnd, &window->surface, origin, extent);
  });
}

WINBASEAPI HDC WINAPI GetWindowDC(HWND hWnd) {
  return vek::NoThrow<HDC>(nullptr, [&]() -> HDC {
    Window* window = Lookup(hWnd);
    if (!window) return nullptr;
    const SIZE extent{window->window_rect.right - window->window_rect.left,
                      window->window_rect.bottom - window->window_rect.top};
    return vek::gdi::CreateSurfaceDC(hWnd, &window->surface, POINT{0, 0}, extent);
  });
}

WINBASEAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  return vek::NoThrow<int>(0, [&]() -> int {
    const Window* window = Lookup(hWnd);
    if (!window || !hDC || vek::gdi::SurfaceDCWindow(hDC) != hWnd) return 0;
    const bool drew = vek::gdi::SurfaceDCDrew(hDC);
    if (!vek::gdi::ReleaseSurfaceDC(hDC)) return 0;
    if (drew) vek::user::Present(*window);
    return 1;
  });
}
