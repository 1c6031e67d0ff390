// activation.cpp: the active window and the WM_ACTIVATE messages about it.
#include "user/activation.h"

#include "user/window.h"

namespace vek::user {
namespace {

HWND active = nullptr;  // touched only on the windows' thread

}  // namespace

HWND ActiveWindow() { return Lookup(active) ? active : nullptr; }

void Activate(HWND hwnd, WORD how) {
  const Window* window = Lookup(hwnd);
  if (!window || !window->visible || active == hwnd) return;
  const HWND previous = ActiveWindow();
  active = hwnd;
  if (previous) SendMessageA(previous, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  if (active != hwnd) return;  // the loser's answer moved activation on
  SendMessageA(hwnd, WM_ACTIVATE, MAKELONG(how, 0), reinterpret_cast<LPARAM>(previous));
}

void Deactivate(HWND hwnd) {
  if (!hwnd || active != hwnd) return;
  active = nullptr;
  SendMessageA(hwnd, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), 0);
}

}  // namespace vek::user

WINBASEAPI HWND WINAPI GetActiveWindow(void) { return vek::user::ActiveWindow(); }
