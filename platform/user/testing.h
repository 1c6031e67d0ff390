// testing.h: what tests can see of the windowing layer.
#pragma once

#include <windows.h>

#include <cstddef>

#include "drivers/display.h"

namespace vek::testing {

std::size_t LiveWindows();
// The display's name for a live window, 0 for anything else.
drivers::WindowId DisplayWindowOf(HWND hwnd);
// A hidden top-level window with the outer rectangle `bounds`, as the dialogs make theirs.
HWND CreateTestWindow(DWORD style, DWORD ex_style, const RECT& bounds, WNDPROC proc);
// Destroys every window and drops every posted message, so the next test starts afresh.
void ResetWindows();

}  // namespace vek::testing
