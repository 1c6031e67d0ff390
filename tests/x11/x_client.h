// x_client.h: what a test does as an X client of its own: reading back what the server
// shows, painting the root, asking a window to close, typing.
#pragma once

#include <X11/Xlib.h>
#include <windows.h>

#include <X11/X.h>

#include <cstdint>
#include <vector>

namespace vek::testing {

// The window's outer rectangle on the root.
RECT WindowBounds(::Display* x, Window window);
// The root window's pixels in `area`, as the colours 0x00RRGGBB that the default colormap
// shows them in, row by row; empty when it cannot be read.
std::vector<std::uint32_t> RootPixels(::Display* x, const RECT& area);
// Paints the root window in the screen's colour nearest `rgb` (0x00RRGGBB).
void SetRootColour(::Display* x, std::uint32_t rgb);
// Asks `window` to close as a window manager does: WM_PROTOCOLS with WM_DELETE_WINDOW.
void RequestClose(::Display* x, Window window);
// Presses the keys in order and releases them in reverse, as a user types a combination
// (through XTEST).
void Type(::Display* x, const std::vector<KeySym>& keys);

}  // namespace vek::testing
