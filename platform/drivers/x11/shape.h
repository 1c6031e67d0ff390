// shape.h: the window shape that shows exactly the drawn pixels.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "drivers/display.h"

namespace vek::x11 {

// Rectangles that together cover exactly the surface's drawn pixels, in YX-banded order
// (bands top to bottom, rectangles left to right within a band). Columns and rows beyond
// what a rectangle can address (32767) are left out.
std::vector<XRectangle> DrawnRectangles(const drivers::Surface& surface);

}  // namespace vek::x11
