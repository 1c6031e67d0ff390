// queue_test.cpp: the message queue: posting from other threads, the order in which
// messages come out, WM_PAINT, and messages for windows that are gone.
#include <windows.h>

#include <thread>
#include <vector>

#include "fixture.h"

namespace vek::testing {
namespace {

constexpr UINT kPing = WM_USER + 1;

using QueueTest = ScreenTest;

// A loop waiting for a message wakes for messages posted from other threads, and each
// thread's messages come out in the order it posted them.
TEST_F(QueueTest, PostsFromOtherThreadsWakeTheLoop) {
  const HWND window = MakeWindow(WS_POPUP, RECT{0, 0, 10, 10});
  constexpr int kThreads = 4;
  constexpr int kEach = 250;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([=] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessageA(window, kPing, t, i));
    });

  std::vector<int> next(kThreads, 0);
  for (int received = 0; received < kThreads * kEach; ++received) {
    MSG m{};
    ASSERT_TRUE(vek::user::FetchMessage(vek::user::Fetch{}, &m));
    ASSERT_EQ(m.hwnd, window);
    ASSERT_EQ(m.message, kPing);
    EXPECT_EQ(m.lParam, next[m.wParam]++) << "thread " << m.wParam << " out of order";
  }
  for (std::thread& t : posters) t.join();
  MSG m{};
  EXPECT_FALSE(NextMessage(&m));
}

// Posted messages come before WM_PAINT; WM_PAINT stays until the window is painted, and a
// hidden window is never asked to paint.
TEST_F(QueueTest, PaintComesWhenNothingElseWaits) {
  const HWND shown = MakeWindow(WS_POPUP, RECT{0, 0, 10, 10});
  const HWND hidden = MakeWindow(WS_POPUP, RECT{20, 0, 30, 10});
  Show(shown, false);
  InvalidateRect(hidden, nullptr, TRUE);
  PostMessageA(shown, kPing, 1, 0);

  MSG m{};
  ASSERT_TRUE(NextMessage(&m));
  EXPECT_EQ(m.message, kPing);
  ASSERT_TRUE(NextMessage(&m));
  EXPECT_EQ(m.message, UINT{WM_PAINT});
  EXPECT_EQ(m.hwnd, shown);
  ASSERT_TRUE(NextMessage(&m)) << "not painted yet, so asked again";
  EXPECT_EQ(m.message, UINT{WM_PAINT});

  DispatchMessageA(&m);  // the default processing paints
  EXPECT_FALSE(NextMessage(&m));
}

// What is left in the queue for a destroyed window is dropped; posting to a window that is
// not there fails; a thread message and WM_QUIT still come through.
TEST_F(QueueTest, MessagesForGoneWindowsAreDropped) {
  const HWND window = MakeWindow(WS_POPUP, RECT{0, 0, 10, 10});
  PostMessageA(window, kPing, 0, 0);
  DestroyWindow(window);
  EXPECT_FALSE(PostMessageA(window, kPing, 0, 0));
  EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x4321), kPing, 0, 0));
  PostMessageA(nullptr, kPing, 7, 0);
  PostQuitMessage(3);

  MSG m{};
  ASSERT_TRUE(NextMessage(&m));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, 7u);
  ASSERT_TRUE(NextMessage(&m));
  EXPECT_EQ(m.message, UINT{WM_QUIT});
  EXPECT_EQ(m.wParam, 3u);
}

}  // namespace
}  // namespace vek::testing
