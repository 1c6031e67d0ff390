// window_visual.h: the visual, depth and colormap the driver's windows are made with.
//
// The screen's default, unless a compositing manager runs and the server offers a 32-bit
// TrueColor visual, whose bits beyond the colour channels are alpha. A compositor that
// draws a frame of its own beneath a window (a rootless Xwayland's window manager does)
// takes a window without alpha as opaque over its whole rectangle, so that where the
// window's shape cuts it away the frame's cleared pixels show, black; a window with alpha
// lets the desktop show there. Without a compositor nothing blends, and the default visual
// is the one drawn on at no cost.
#pragma once

#include <X11/Xlib.h>

#include <optional>

namespace vek::x11 {

struct WindowVisual {
  Visual* visual = nullptr;   // of the windows
  int depth = 0;              // of the windows and of the images put on them
  ::Colormap colormap = 0;    // the default, or one made for a visual of alpha
  bool own_colormap = false;  // made for it: freed with the connection
};

// Under a compositing manager, on a screen whose default depth is not 32 already, a 32-bit
// TrueColor visual with a colormap made for it (which the caller frees); nothing otherwise.
std::optional<WindowVisual> VisualOfAlpha(::Display* display, int screen);

}  // namespace vek::x11
