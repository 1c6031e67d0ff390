// keys.h: X key symbols as virtual-key codes.
#pragma once

#include <X11/X.h>
#include <windows.h>

namespace vek::x11 {

// The VK_* code of an unshifted key symbol, or 0 for a key the layer has no code for.
UINT VirtualKeyOf(KeySym keysym);

}  // namespace vek::x11
