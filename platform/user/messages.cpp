// messages.cpp: posting, sending, fetching and dispatching messages, and turning what the
// display reports into messages.
//
// Waiting for a message is one poll() over the queue's wake descriptor and the display's
// event descriptor. Posted messages come before WM_PAINT, which is made (not queued) for a
// window with something to repaint whenever nothing else is waiting, as the platform does.
#include "user/messages.h"

#include <poll.h>

#include <ctime>

#include "kernel/no_throw.h"
#include "kernel/system_calls.h"
#include "user/activation.h"
#include "user/display_state.h"
#include "user/message_queue.h"
#include "user/paint.h"
#include "user/window.h"

namespace vek::user {
namespace {

DWORD Milliseconds() {
  timespec now{};
  os::ClockGettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

bool Post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wparam;
  m.lParam = lparam;
  m.time = Milliseconds();
  MessageQueue::Get().Post(m);
  return true;
}

// The display's reports, as the platform would have delivered them.
class Events final : public drivers::DisplayEvents {
 public:
  void Exposed(drivers::WindowId id) override {
    if (Window* window = Lookup(WindowOfDisplayId(id))) InvalidateWhole(*window, true);
  }
  void Activated(drivers::WindowId id, bool active) override {
    const HWND hwnd = WindowOfDisplayId(id);
    if (!hwnd) return;
    if (active)
      Activate(hwnd, WA_ACTIVE);
    else
      Deactivate(hwnd);
  }
  void CloseRequested(drivers::WindowId id) override {
    if (const HWND hwnd = WindowOfDisplayId(id)) Post(hwnd, WM_CLOSE, 0, 0);
  }
  void KeyPressed(drivers::WindowId id, UINT virtual_key, bool alt) override {
    const HWND hwnd = WindowOfDisplayId(id);
    if (!hwnd) return;
    // lParam: a repeat count of 1, and the context bit when Alt is held.
    if (alt)
      Post(hwnd, WM_SYSKEYDOWN, virtual_key, 1 | (LPARAM{KF_ALTDOWN} << 16));
    else
      Post(hwnd, WM_KEYDOWN, virtual_key, 1);
  }
  void Clicked(drivers::WindowId id, POINT at) override {
    const HWND hwnd = WindowOfDisplayId(id);
    const Window* window = Lookup(hwnd);
    if (!window) return;
    Activate(hwnd, WA_CLICKACTIVE);
    const LPARAM where = MAKELONG(at.x - (window->client_rect.left - window->window_rect.left),
                                  at.y - (window->client_rect.top - window->window_rect.top));
    Post(hwnd, WM_LBUTTONDOWN, 0, where);
    Post(hwnd, WM_LBUTTONUP, 0, where);
  }
  void ConnectionLost() override { MarkDisplayLost(); }
};

void PumpDisplay() {
  drivers::DisplayDriver* display = OpenedDisplay();
  if (!display || DisplayLost()) return;
  Events events;
  display->Dispatch(events);
}

void WaitForActivity() {
  MessageQueue& queue = MessageQueue::Get();
  pollfd fds[2] = {{queue.WakeFd(), POLLIN, 0}, {-1, POLLIN, 0}};
  drivers::DisplayDriver* display = OpenedDisplay();
  if (display && !DisplayLost()) fds[1].fd = display->EventFd();
  os::Poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
  queue.Drain();
}

}  // namespace

bool FetchMessage(const Fetch& fetch, MSG* message) {
  MessageQueue& queue = MessageQueue::Get();
  for (;;) {
    PumpDisplay();
    while (auto found = queue.Take()) {
      // A message for a window destroyed after it was posted is dropped.
      if (found->hwnd && !Lookup(found->hwnd)) continue;
      *message = *found;
      return true;
    }
    if (const HWND hwnd = WindowToPaint()) {
      *message = MSG{};
      message->hwnd = hwnd;
      message->message = WM_PAINT;
      message->time = Milliseconds();
      return true;
    }
    if (!fetch.wait || (fetch.stop_if_display_lost && DisplayLost())) return false;
    WaitForActivity();
  }
}

}  // namespace vek::user

using vek::user::Lookup;

WINBASEAPI BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    if (hWnd && !Lookup(hWnd)) return FALSE;
    return vek::user::Post(hWnd, Msg, wParam, lParam);
  });
}

WINBASEAPI void WINAPI PostQuitMessage(int nExitCode) {
  vek::NoThrow([&] { vek::user::Post(nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0); });
}

WINBASEAPI LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return vek::NoThrow<LRESULT>(0, [&]() -> LRESULT {
    const vek::user::Window* window = Lookup(hWnd);
    if (!window || !window->proc) return 0;
    return window->proc(hWnd, Msg, wParam, lParam);
  });
}

// No characters are made from keys (nothing here reads them); the key messages count as
// translated, as on the platform.
WINBASEAPI BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg) return FALSE;
  switch (lpMsg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      return TRUE;
    default:
      return FALSE;
  }
}

WINBASEAPI LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  return vek::NoThrow<LRESULT>(0, [&]() -> LRESULT {
    if (!lpMsg || !lpMsg->hwnd) return 0;
    return SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  });
}
