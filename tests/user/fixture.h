// fixture.h: a virtual screen per test, a window procedure that keeps a journal, and the
// checks every test ends with (no window, context or posted message left behind).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "drivers/memory/screen.h"
#include "gdi/testing.h"
#include "user/messages.h"
#include "user/testing.h"

namespace vek::testing {

struct Logged {
  HWND hwnd = nullptr;  // the window
  UINT message = 0;     // what it got
  WPARAM wparam = 0;
  LPARAM lparam = 0;

  bool operator==(const Logged&) const = default;
};

// Every message the journaled windows received, in order.
inline std::vector<Logged>& Journal() {
  static std::vector<Logged> journal;
  return journal;
}

// The messages of the journal with one of the numbers in `wanted`, as (message, wParam).
inline std::vector<std::pair<UINT, WPARAM>> Picked(std::initializer_list<UINT> wanted) {
  std::vector<std::pair<UINT, WPARAM>> out;
  for (const Logged& m : Journal())
    for (UINT w : wanted)
      if (m.message == w) out.emplace_back(m.message, m.wparam);
  return out;
}

inline LRESULT CALLBACK JournaledProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Journal().push_back(Logged{hwnd, message, wparam, lparam});
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Shows a window, activating it or not, or hides it, as SetWindowPos does.
inline void Show(HWND hwnd, bool activate) {
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE));
}
inline void Hide(HWND hwnd) {
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
}

// The next message, as the modal loop takes it; false when none is waiting.
inline bool NextMessage(MSG* message) {
  return vek::user::FetchMessage(vek::user::Fetch{.wait = false}, message);
}

// Dispatches every message waiting, without waiting for more.
inline void DispatchWaiting() {
  MSG m{};
  while (NextMessage(&m)) DispatchMessageA(&m);
}

class ScreenTest : public ::testing::Test {
 protected:
  vek::drivers::MemoryScreen& UseScreen(const vek::drivers::ScreenConfig& config) {
    screen_ = &InstallMemoryScreen(config);
    return *screen_;
  }
  void SetUp() override {
    Journal().clear();
    UseScreen(vek::drivers::ScreenConfig{1024, 768, RECT{0, 0, 1024, 740}, 32});
  }
  void TearDown() override {
    ResetWindows();
    EXPECT_EQ(LiveDCs(), 0u) << "a device context was left unreleased";
    EXPECT_EQ(screen().LiveWindows(), 0u);
  }
  vek::drivers::MemoryScreen& screen() { return *screen_; }

  HWND MakeWindow(DWORD style, const RECT& bounds, DWORD ex_style = 0) {
    return CreateTestWindow(style, ex_style, bounds, JournaledProc);
  }

 private:
  vek::drivers::MemoryScreen* screen_ = nullptr;  // installed by SetUp or the test
};

}  // namespace vek::testing
