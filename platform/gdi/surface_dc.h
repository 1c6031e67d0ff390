// surface_dc.h: device contexts that draw onto a window's surface, for the windowing layer.
//
// GetDC, GetWindowDC and BeginPaint make their contexts here and ReleaseDC and EndPaint give
// them back. A surface context draws straight into the window's Surface: pixels it writes
// are marked drawn, and presenting the surface is left to the windowing layer (on release).
// Like every context it starts with the default palette selected, and it refuses bitmaps.
#pragma once

#include <windows.h>

#include "drivers/display.h"

namespace vek::gdi {

// A new context on `surface` for `window`: its point (0, 0) is `origin` in surface
// coordinates and drawing is clipped to `extent` from there, and to the surface as it is at
// the time of drawing (a resized surface is fine). The surface must outlive the context:
// release every context of a window (ReleaseWindowDCs) before its surface goes away.
// NULL when `surface` is null.
HDC CreateSurfaceDC(HWND window, drivers::Surface* surface, POINT origin, SIZE extent);

// Releases a context made by CreateSurfaceDC. False when `hdc` is not a live surface
// context (memory contexts are deleted with DeleteDC, and a second release fails).
bool ReleaseSurfaceDC(HDC hdc);

// True when pixels were drawn through the live surface context `hdc`.
bool SurfaceDCDrew(HDC hdc);

// The window a live surface context belongs to; NULL for memory contexts and dead handles.
HWND SurfaceDCWindow(HDC hdc);

// Releases every surface context of `window`, for a window being destroyed.
void ReleaseWindowDCs(HWND window);

}  // namespace vek::gdi
