// dialog_test.cpp: modal dialogs from the program's template 101 on the virtual screen:
// creation and placement, the messages of their life in order, the dialog keyboard,
// activation, painting, and the failures that return -1.
#include <windows.h>

#include <functional>
#include <optional>

#include "fixture.h"

namespace vek::testing {
namespace {

using vek::drivers::MemoryScreen;
using vek::drivers::ScreenConfig;

constexpr int kPopupTemplate = 101;

// What the test's dialog procedure does: it keeps every message in the journal and hands
// each to `react`, whose answer it returns.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> react;

INT_PTR CALLBACK TestDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Journal().push_back(Logged{hwnd, message, wparam, lparam});
  return react ? react(hwnd, message, wparam, lparam) : FALSE;
}

class DialogTest : public ScreenTest {
 protected:
  void TearDown() override {
    react = nullptr;
    ScreenTest::TearDown();
  }
  INT_PTR Run(LPARAM param = 0, int id = kPopupTemplate) {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(id), nullptr, TestDialogProc, param);
  }
};

bool IsActivation(UINT message, WPARAM wparam) {
  return message == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE;
}

// The life of a dialog: the font, then WM_INITDIALOG with the parameter, hidden until then;
// shown centred in the work area with the template's size in dialog units (152 x 218 at
// 6 x 13 pixels per 4 x 8 units: 228 x 354), brought to the foreground and activated; ended
// by EndDialog from a posted message; losing activation as it is destroyed; the end code
// returned.
TEST_F(DialogTest, LifeFromCreationToEnd) {
  vek::drivers::WindowId id = 0;
  RECT shown_at{};
  react = [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      id = DisplayWindowOf(hwnd);
      EXPECT_FALSE(IsWindowVisible(hwnd));
      EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), LONG(0x80000A40));
      EXPECT_EQ(GetWindowLongA(hwnd, GWL_EXSTYLE), LONG{WS_EX_TOOLWINDOW});
      PostMessageA(hwnd, WM_USER, 0, 0);
    }
    if (IsActivation(message, wparam)) shown_at = screen().Bounds(id);
    if (message == WM_USER) EndDialog(hwnd, 42);
    return message == WM_INITDIALOG;
  };

  EXPECT_EQ(Run(0x5EED), 42);

  EXPECT_EQ(shown_at.left, (1024 - 228) / 2);
  EXPECT_EQ(shown_at.top, (740 - 354) / 2);
  EXPECT_EQ(shown_at.right - shown_at.left, 228);
  EXPECT_EQ(shown_at.bottom - shown_at.top, 354);
  EXPECT_TRUE(screen().EverShown(id));
  EXPECT_EQ(screen().ForegroundRequests(), 1);
  const std::vector<std::pair<UINT, WPARAM>> life = {
      {WM_SETFONT, 0}, {WM_INITDIALOG, 0}, {WM_ACTIVATE, WA_ACTIVE}, {WM_USER, 0}, {WM_ACTIVATE, WA_INACTIVE},
      {WM_DESTROY, 0}, {WM_NCDESTROY, 0}};
  EXPECT_EQ(Picked({WM_SETFONT, WM_INITDIALOG, WM_ACTIVATE, WM_USER, WM_DESTROY, WM_NCDESTROY}), life);
  EXPECT_EQ(Picked({WM_INITDIALOG}).size(), 1u);
  for (const Logged& m : Journal()) {
    if (m.message == WM_INITDIALOG) {
      EXPECT_EQ(m.lparam, 0x5EED);
    }
  }
  EXPECT_EQ(LiveWindows(), 0u);
}

// A dialog ended during WM_INITDIALOG is destroyed without ever being shown or activated.
TEST_F(DialogTest, EndedDuringInitialisationIsNeverShown) {
  vek::drivers::WindowId id = 0;
  react = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      id = DisplayWindowOf(hwnd);
      EndDialog(hwnd, 5);
    }
    return TRUE;
  };
  EXPECT_EQ(Run(), 5);
  EXPECT_NE(id, 0u);
  EXPECT_FALSE(screen().EverShown(id));
  EXPECT_TRUE(Picked({WM_ACTIVATE, WM_PAINT}).empty());
  EXPECT_EQ(Picked({WM_DESTROY}).size(), 1u);
}

// The dialog keyboard and a close request, with a procedure that leaves them all to the
// default: a click does nothing, Escape and Enter press Cancel and OK, Alt+F4 and a close
// request become WM_CLOSE and so Cancel; none of them ends the dialog. Each user action is
// taken once the previous one has had its last effect.
TEST_F(DialogTest, KeysAndCloseRequestsEndNothing) {
  struct Step {
    std::function<void(MemoryScreen&, vek::drivers::WindowId)> act;
    UINT last_message;  // the effect that completes the step
    WPARAM last_wparam;
  };
  const std::vector<Step> steps = {
      {[](MemoryScreen& s, auto id) { s.Click(s.Bounds(id).left + 3, s.Bounds(id).top + 3); }, WM_LBUTTONUP,
       0},
      {[](MemoryScreen& s, auto) { s.PressKey(VK_ESCAPE); }, WM_COMMAND, IDCANCEL},
      {[](MemoryScreen& s, auto) { s.PressKey(VK_RETURN); }, WM_COMMAND, IDOK},
      {[](MemoryScreen& s, auto) { s.PressKey(VK_F4, true); }, WM_COMMAND, IDCANCEL},
      {[](MemoryScreen& s, auto id) { s.RequestClose(id); }, WM_COMMAND, IDCANCEL},
  };
  std::size_t next = 0;
  vek::drivers::WindowId id = 0;
  bool ended_early = false;
  react = [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) id = DisplayWindowOf(hwnd);
    // The steps begin once the dialog has painted itself (the default erase), so that there
    // is something to click.
    if (message == WM_PAINT && next == 0) PostMessageA(hwnd, WM_USER, 0, 0);
    const bool start = message == WM_USER && next == 0;
    const bool step_done =
        next > 0 && message == steps[next - 1].last_message && LOWORD(wparam) == steps[next - 1].last_wparam;
    if (start || step_done) {
      ended_early = ended_early || !IsWindowVisible(hwnd);
      if (next < steps.size())
        steps[next++].act(screen(), id);
      else
        EndDialog(hwnd, 9);
    }
    return FALSE;  // everything to the default processing
  };

  EXPECT_EQ(Run(), 9);
  EXPECT_FALSE(ended_early);
  const std::vector<std::pair<UINT, WPARAM>> seen = {
      {WM_COMMAND, IDCANCEL}, {WM_COMMAND, IDOK}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0},
      {WM_COMMAND, IDCANCEL}, {WM_CLOSE, 0},      {WM_COMMAND, IDCANCEL}};
  EXPECT_EQ(Picked({WM_COMMAND, WM_SYSCOMMAND, WM_CLOSE}), seen);
  EXPECT_EQ(Picked({WM_LBUTTONDOWN}).size(), 1u);
}

// Activation as the user goes to another application and comes back by the keyboard and by
// a click, and the loss of it as the ended dialog is destroyed.
TEST_F(DialogTest, ActivationOrder) {
  vek::drivers::WindowId id = 0;
  int activations = 0;
  react = [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) id = DisplayWindowOf(hwnd);
    if (message != WM_ACTIVATE) return FALSE;  // the default erase leaves something to click
    if (LOWORD(wparam) != WA_INACTIVE) {
      ++activations;
      if (activations == 3)
        EndDialog(hwnd, 1);
      else
        screen().ActivateOtherApplication();
    } else if (activations == 1) {
      screen().ReturnToApplication();
    } else if (activations == 2) {
      const RECT at = screen().Bounds(id);
      screen().Click(at.left + 10, at.top + 10);
    }
    return TRUE;
  };
  EXPECT_EQ(Run(), 1);
  const std::vector<std::pair<UINT, WPARAM>> order = {{WM_ACTIVATE, WA_ACTIVE},
                                                      {WM_ACTIVATE, WA_INACTIVE},
                                                      {WM_ACTIVATE, WA_ACTIVE},
                                                      {WM_ACTIVATE, WA_INACTIVE},
                                                      {WM_ACTIVATE, WA_CLICKACTIVE},
                                                      {WM_ACTIVATE, WA_INACTIVE},
                                                      {WM_DESTROY, 0}};
  EXPECT_EQ(Picked({WM_ACTIVATE, WM_DESTROY}), order);
}

// An invalid dialog is asked to paint; BeginPaint asks it to erase, and only when it leaves
// that to the default is the background filled with the dialog colour. Otherwise the screen
// beneath keeps showing.
TEST_F(DialogTest, PaintingAndTheDefaultErase) {
  for (const bool erase_by_default : {false, true}) {
    SCOPED_TRACE(erase_by_default ? "default erase" : "no erase");
    Journal().clear();
    vek::drivers::WindowId id = 0;
    std::optional<std::uint32_t> shows;
    react = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG) id = DisplayWindowOf(hwnd);
      if (message == WM_PAINT) PostMessageA(hwnd, WM_USER, 0, 0);
      if (message == WM_USER) {
        const RECT at = screen().Bounds(id);
        shows = screen().Pixel(at.left + 1, at.top + 1);
        EndDialog(hwnd, 0);
      }
      return message == WM_ERASEBKGND ? !erase_by_default : message == WM_USER;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Picked({WM_ERASEBKGND}).size(), 1u);
    ASSERT_TRUE(shows);
    const POINT at{(1024 - 228) / 2, (740 - 354) / 2};
    EXPECT_EQ(*shows, erase_by_default ? 0xF0F0F0u : MemoryScreen::Background(at.x + 1, at.y + 1));
  }
}

// No template, no display, a display that cannot make the window, and a display that goes
// away while the dialog runs: -1, with nothing left behind.
TEST_F(DialogTest, FailuresReturnMinusOne) {
  EXPECT_EQ(Run(0, 999), -1);
  EXPECT_TRUE(Journal().empty());

  vek::drivers::InstallDisplay(nullptr);
  EXPECT_EQ(Run(), -1);
  UseScreen(ScreenConfig{});

  screen().LoseConnection();
  EXPECT_EQ(Run(), -1);
  EXPECT_TRUE(Journal().empty());

  UseScreen(ScreenConfig{});
  react = [&](HWND, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
    if (IsActivation(message, wparam)) screen().LoseConnection();
    return FALSE;
  };
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(LiveWindows(), 0u);
}

}  // namespace
}  // namespace vek::testing
