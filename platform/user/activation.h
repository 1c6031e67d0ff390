// activation.h: which of the program's windows is active.
//
// The active window is the one the user works with; it receives the keys. Activation
// changes here, from the program's own calls and from the display's reports, and each
// change is told to the windows with WM_ACTIVATE: first the window that loses it, then the
// one that gains it.
#pragma once

#include <windows.h>

namespace vek::user {

HWND ActiveWindow();
// Makes the shown window `hwnd` active; `how` is WA_ACTIVE or WA_CLICKACTIVE. Nothing when
// it already is, or is hidden.
void Activate(HWND hwnd, WORD how);
// Takes activation away from `hwnd` (to another application); nothing when it is not active.
void Deactivate(HWND hwnd);

}  // namespace vek::user
