// testing.cpp: the windowing layer's hooks for tests.
#include "user/testing.h"

#include "user/message_queue.h"
#include "user/window.h"

namespace vek::testing {

std::size_t LiveWindows() { return user::LiveWindowCount(); }

drivers::WindowId DisplayWindowOf(HWND hwnd) {
  const user::Window* window = user::Lookup(hwnd);
  return window ? window->display_id : 0;
}

HWND CreateTestWindow(DWORD style, DWORD ex_style, const RECT& bounds, WNDPROC proc) {
  return user::CreateTopLevelWindow(style, ex_style, bounds, proc);
}

void ResetWindows() {
  // TopLevelWindows returns a copy, so DestroyWindow can erase from the Z order during the loop.
  for (HWND hwnd : user::TopLevelWindows()) DestroyWindow(hwnd);
  // DestroyWindow drops only its own window's messages; this also removes those with no window,
  // such as WM_QUIT.
  user::MessageQueue::Get().Clear();
}

}  // namespace vek::testing
