// frame.h: the non-client frame that a window's styles give it.
#pragma once

#include <windows.h>

namespace vek::user {

// How far the outer rectangle reaches beyond the client area on each side, for the styles
// (a menu bar adds to the top).
RECT FrameInsets(DWORD style, DWORD ex_style, bool menu);

// The client area of a window whose outer rectangle is `outer`.
RECT ClientFromOuter(const RECT& outer, DWORD style, DWORD ex_style);

// The frame metrics, as GetSystemMetrics reports them; 0 for an index that is not one.
int FrameMetric(int index);

}  // namespace vek::user
