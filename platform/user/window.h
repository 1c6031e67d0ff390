// window.h: top-level windows as the layer keeps them, for the rest of platform/user.
//
// A window is an object of the window table; its handle is the table's value. Windows are
// used on the thread that made them (the popup's); only PostMessageA looks one up from other
// threads, and then only to see that it is live.
#pragma once

#include <windows.h>

#include <vector>

#include "drivers/display.h"

namespace vek::user {

struct Window {
  DWORD style = 0;                   // WS_* and class bits; WS_VISIBLE follows `visible`
  DWORD ex_style = 0;                // WS_EX_*
  RECT window_rect{};                // outer rectangle, screen coordinates
  RECT client_rect{};                // client area, screen coordinates
  WNDPROC proc = nullptr;            // the window procedure
  bool dialog = false;               // made from a dialog template
  DLGPROC dialog_proc = nullptr;     // the dialog procedure, for dialogs
  bool dialog_ended = false;         // EndDialog has been called
  INT_PTR dialog_result = 0;         // the value EndDialog was given
  RECT update{};                     // the invalid part of the client area, client coordinates
  bool invalid = false;              // `update` holds something to repaint
  bool erase = false;                // the background is to be erased before painting
  RECT painting{};                   // what BeginPaint took from `update`, for the default erase
  drivers::Surface surface;          // what the window drew, sized to window_rect
  bool visible = false;              // shown on the display
  bool destroying = false;           // DestroyWindow has begun
  drivers::WindowId display_id = 0;  // the display's name for the window
};

// The largest width and height a window takes; larger sizes are cut to it.
inline constexpr int kMaxWindowSide = 8192;

// Creates a hidden top-level window with the outer rectangle `bounds`. NULL when there is no
// display or the display cannot make the window. No message is sent.
HWND CreateTopLevelWindow(DWORD style, DWORD ex_style, const RECT& bounds, WNDPROC proc);

// The live window behind `hwnd`, or nullptr. The pointer stays good until the window is
// destroyed; code that calls a procedure looks the window up again afterwards.
Window* Lookup(HWND hwnd);

// The window the display calls `id`, or NULL.
HWND WindowOfDisplayId(drivers::WindowId id);

// Live top-level windows, front first.
std::vector<HWND> TopLevelWindows();
std::size_t LiveWindowCount();

// Puts the window at `bounds` (screen coordinates). A new size gives it a new, undrawn
// surface and invalidates it whole.
void PlaceWindow(Window& window, const RECT& bounds);

// Moves the window to the front (HWND_TOP), the back (HWND_BOTTOM) or just behind `after`.
void Restack(HWND hwnd, HWND after);

// Shows the window (and activates it when `activate`; `foreground` asks the display to bring
// it before other applications' windows), or hides it. Sends WM_SHOWWINDOW on a change.
void ShowTopLevel(HWND hwnd, bool activate, bool foreground);
void HideTopLevel(HWND hwnd);

// Hands the window's surface to the display when the window is shown.
void Present(const Window& window);

}  // namespace vek::user
