// x_readback.h: reading back from an X server what it shows, for tests.
#pragma once

#include <X11/Xlib.h>
#include <windows.h>

#include <cstdint>
#include <vector>

namespace vek::testing {

// The window's outer rectangle on the root.
RECT WindowBounds(::Display* x, Window window);
// The root window's pixels in `area`, as 0x00RRGGBB, row by row; empty when it cannot be read.
std::vector<std::uint32_t> RootPixels(::Display* x, const RECT& area);
// Paints the root window in one colour (a pixel value of the default visual).
void SetRootColour(::Display* x, std::uint32_t pixel);

}  // namespace vek::testing
