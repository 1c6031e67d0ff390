// paint.h: update regions and the windows waiting for WM_PAINT.
//
// A window's update region is kept as the smallest rectangle around everything invalidated
// since it was last painted; the erase flag says whether any of those invalidations asked
// for the background to be erased.
#pragma once

#include <windows.h>

#include "user/window.h"

namespace vek::user {

// Invalidates the whole client area.
void InvalidateWhole(Window& window, bool erase);

// The front-most visible window with something to repaint, or NULL.
HWND WindowToPaint();

}  // namespace vek::user
