// screen_test.cpp: windows on the virtual screen: what shows, device contexts, activation
// and repainting from what the display reports, positioning, and the screen's metrics.
#include <windows.h>

#include "fixture.h"
#include "gdi/pixels.h"

namespace vek::testing {
namespace {

using vek::drivers::MemoryScreen;
using vek::drivers::ScreenConfig;

using WindowTest = ScreenTest;

void Fill(HDC dc, RECT r, COLORREF colour) { ASSERT_TRUE(vek::gdi::FillSolid(dc, r, colour)); }

// Only the pixels a window drew cover the screen; the rest of it shows what lies beneath,
// and a hidden window shows nothing.
TEST_F(WindowTest, ShownWindowsCoverOnlyWhatTheyDrew) {
  const HWND lower = MakeWindow(WS_POPUP, RECT{100, 100, 140, 140});
  const HWND upper = MakeWindow(WS_POPUP, RECT{120, 100, 160, 140});
  Show(lower, false);
  Show(upper, false);
  HDC dc = GetDC(lower);
  Fill(dc, RECT{0, 0, 40, 40}, RGB(255, 0, 0));
  ReleaseDC(lower, dc);
  dc = GetDC(upper);
  Fill(dc, RECT{0, 0, 10, 10}, RGB(0, 0, 255));
  ReleaseDC(upper, dc);

  struct Probe {
    int x, y;
    std::uint32_t shows;  // 0x00RRGGBB, or 1 for the background
  };
  const Probe probes[] = {
      {100, 100, 0xFF0000},  // the lower window alone
      {125, 105, 0x0000FF},  // the upper window over it
      {135, 120, 0xFF0000},  // the upper window drew nothing here
      {150, 120, 1},         // nor here, and nothing is beneath
      {99, 100, 1},          // outside both
  };
  for (const Probe& p : probes) {
    const std::uint32_t expected = p.shows == 1 ? MemoryScreen::Background(p.x, p.y) : p.shows;
    EXPECT_EQ(screen().Pixel(p.x, p.y), expected) << p.x << "," << p.y;
  }
  Hide(lower);
  EXPECT_EQ(screen().Pixel(100, 100), MemoryScreen::Background(100, 100));
}

// A client context starts at the client area, a window context at the window's corner;
// releasing needs the window the context belongs to, and destroying a window releases the
// contexts it still had out.
TEST_F(WindowTest, ContextsAndTheirRelease) {
  const HWND framed = MakeWindow(WS_POPUP | WS_BORDER, RECT{10, 10, 30, 30});
  const HWND other = MakeWindow(WS_POPUP, RECT{50, 50, 60, 60});
  Show(framed, false);

  HDC client = GetDC(framed);
  Fill(client, RECT{0, 0, 1, 1}, RGB(1, 2, 3));
  EXPECT_EQ(ReleaseDC(other, client), 0) << "not the other window's context";
  EXPECT_EQ(ReleaseDC(framed, client), 1);
  EXPECT_EQ(ReleaseDC(framed, client), 0) << "released once only";
  HDC whole = GetWindowDC(framed);
  Fill(whole, RECT{0, 0, 1, 1}, RGB(4, 5, 6));
  EXPECT_EQ(ReleaseDC(framed, whole), 1);
  EXPECT_EQ(screen().Pixel(11, 11), 0x010203u);
  EXPECT_EQ(screen().Pixel(10, 10), 0x040506u);

  GetDC(framed);
  GetWindowDC(framed);
  DestroyWindow(framed);
  EXPECT_EQ(LiveDCs(), 0u);
  EXPECT_EQ(GetDC(framed), nullptr);
}

// The other application taking and giving back activation, and a click, reach the window
// as WM_ACTIVATE in order; a window that is destroyed while active loses activation first.
TEST_F(WindowTest, ActivationFromTheDisplay) {
  const HWND window = MakeWindow(WS_POPUP, RECT{0, 0, 20, 20});
  Show(window, true);
  HDC dc = GetDC(window);
  Fill(dc, RECT{0, 0, 20, 20}, RGB(9, 9, 9));
  ReleaseDC(window, dc);
  DispatchWaiting();
  screen().ActivateOtherApplication();
  DispatchWaiting();
  screen().ReturnToApplication();
  DispatchWaiting();
  screen().ActivateOtherApplication();
  DispatchWaiting();
  screen().Click(5, 5);
  DispatchWaiting();
  DestroyWindow(window);

  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_ACTIVATE, WA_ACTIVE},   {WM_ACTIVATE, WA_INACTIVE},    {WM_ACTIVATE, WA_ACTIVE},
      {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATE, WA_CLICKACTIVE}, {WM_LBUTTONDOWN, 0},
      {WM_LBUTTONUP, 0},          {WM_ACTIVATE, WA_INACTIVE},    {WM_DESTROY, 0}};
  EXPECT_EQ(Picked({WM_ACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_DESTROY}), expected);
}

// A part of the window that the display lost is invalidated with erasing, so the window
// is asked to paint and, through BeginPaint, to erase.
TEST_F(WindowTest, ExposureRepaints) {
  const HWND window = MakeWindow(WS_POPUP, RECT{0, 0, 20, 20});
  Show(window, false);
  DispatchWaiting();
  Journal().clear();

  screen().Expose(DisplayWindowOf(window));
  DispatchWaiting();
  const std::vector<std::pair<UINT, WPARAM>> painted = {{WM_PAINT, 0}};
  EXPECT_EQ(Picked({WM_PAINT}), painted);
  EXPECT_EQ(Picked({WM_ERASEBKGND}).size(), 1u);
}

// What SetWindowPos does with each flag: position and size, and whether it shows, hides
// and activates.
TEST_F(WindowTest, SetWindowPosFlags) {
  struct Case {
    const char* what;
    UINT flags;
    RECT outer;  // afterwards
    bool visible;
    bool active;
  };
  const Case cases[] = {
      {"move_and_size", SWP_NOZORDER | SWP_NOACTIVATE, {5, 6, 35, 46}, false, false},
      {"no_move", SWP_NOMOVE | SWP_NOZORDER, {10, 20, 40, 60}, false, false},
      {"no_size", SWP_NOSIZE | SWP_NOZORDER, {5, 6, 15, 16}, false, false},
      {"show", SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW, {10, 20, 20, 30}, true, true},
      {"show_no_activate",
       SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE,
       {10, 20, 20, 30},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND window = MakeWindow(WS_POPUP, RECT{10, 20, 20, 30});
    ASSERT_TRUE(SetWindowPos(window, nullptr, 5, 6, 30, 40, c.flags));
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, c.outer.left);
    EXPECT_EQ(outer.top, c.outer.top);
    EXPECT_EQ(outer.right, c.outer.right);
    EXPECT_EQ(outer.bottom, c.outer.bottom);
    EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible);
    EXPECT_EQ(screen().IsShown(DisplayWindowOf(window)), c.visible);
    EXPECT_EQ(GetActiveWindow() == window, c.active);
    EXPECT_EQ((GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0, c.visible);
    if (c.visible) {
      ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW));
      EXPECT_FALSE(IsWindowVisible(window));
      EXPECT_EQ(GetActiveWindow(), nullptr);
    }
    DestroyWindow(window);
  }
}

// The screen's size and work area as the display gives them: no work area is a failure,
// and without a display there is neither.
TEST_F(WindowTest, ScreenMetrics) {
  UseScreen(ScreenConfig{800, 600, std::nullopt, 16});
  RECT work{1, 2, 3, 4};
  EXPECT_EQ(SystemParametersInfoA(SPI_GETWORKAREA, sizeof work, &work, 0), FALSE);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);

  UseScreen(ScreenConfig{800, 600, RECT{0, 30, 800, 600}, 16});
  ASSERT_EQ(SystemParametersInfoA(SPI_GETWORKAREA, sizeof work, &work, 0), TRUE);
  EXPECT_EQ(work.top, 30);
  EXPECT_EQ(work.bottom, 600);

  vek::drivers::InstallDisplay(nullptr);
  EXPECT_EQ(SystemParametersInfoA(SPI_GETWORKAREA, sizeof work, &work, 0), FALSE);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_EQ(CreateTestWindow(WS_POPUP, 0, RECT{0, 0, 5, 5}, JournaledProc), nullptr);
  UseScreen(ScreenConfig{});
}

}  // namespace
}  // namespace vek::testing
