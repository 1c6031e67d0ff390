// shape.h: the window shape that shows exactly the drawn pixels.
#pragma once

#include <X11/Xlib.h>

#include "drivers/display.h"

namespace vek::x11 {

// Makes the window's bounding shape the surface's drawn pixels (columns and rows beyond what
// X addresses, 32767, left out): from a 1-bit mask, which the server turns into its region
// in one pass however intricate the set. `mask_gc` is a GC for 1-bit pixmaps, made on first
// use and kept by the caller.
void SetDrawnShape(::Display* display, Window window, const drivers::SurfaceView& surface, GC* mask_gc);

// Makes the window's bounding shape empty: nothing of it shows.
void SetEmptyShape(::Display* display, Window window);

}  // namespace vek::x11
