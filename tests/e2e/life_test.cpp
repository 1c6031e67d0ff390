// life_test.cpp: when the popup comes and goes, what ends it and what does not, and the runs
// that show nothing at all.
#include "vek_fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "media.h"
#include "x_client.h"

namespace vek::testing {
namespace {

using LifeTest = VekTest;

// The popup appears with the focus, stays through Escape, Enter, Alt+F4, a click and a close
// request while its sound plays, and goes when the sound ends; vek then exits 0 without a
// word and today is stamped. vek runs under faketime, whose preloaded clock must not keep
// the popup up.
TEST_F(LifeTest, StaysWhileTheSoundPlaysAndEndsWithIt) {
  WriteBitmap(folder_.path() / "picture.bmp", 120, 90, {kWhite, {30, 160, 90}}, [](int, int) { return 1; });
  WriteSound(folder_.path() / "tune.wav", 4000);
  MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");

  StartVek();
  const std::optional<Window> popup = WaitForPopup();
  ASSERT_TRUE(popup) << "no popup was shown";
  EXPECT_TRUE(WaitFor([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    return focus == *popup;
  })) << "the popup did not take the focus";

  const RECT bounds = GeometryOf(*popup);
  Type(x_, {XK_Escape});
  Type(x_, {XK_Return});
  Type(x_, {XK_KP_Enter});
  Type(x_, {XK_Alt_L, XK_F4});
  XTestFakeMotionEvent(x_, DefaultScreen(x_), bounds.left + 10, bounds.top + 10, CurrentTime);
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  RequestClose(x_, *popup);
  // Give vek a moment to handle all of it; the sound still has seconds to go.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(Viewable(*popup)) << "the popup went before its sound ended";
  EXPECT_TRUE(VekRunning()) << "vek ended before its sound did";

  const Outcome run = WaitForVek();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(Viewable(*popup));
  EXPECT_EQ(Mapped().size(), 1u) << "more than one window was mapped";
  EXPECT_EQ(folder_.Day(), TodaysStamp());
}

// A clock that faketime sets days away from the real one (a user trying out another day),
// or holds still, must not keep the popup up: it goes when its sound ends, as on the real
// date.
TEST_F(LifeTest, EndsUnderAClockDaysAway) {
  WriteBitmap(folder_.path() / "picture.bmp", 50, 40, {kWhite, {200, 100, 0}}, [](int, int) { return 1; });
  WriteSound(folder_.path() / "tune.wav", 500);
  for (int days : {2, 40, 400}) {
    SCOPED_TRACE(::testing::Message() << days << " days ahead");
    MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");
    const std::size_t before = Mapped().size();
    const Outcome run = RunVek(Today(days));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(Mapped().size(), before + 1) << "no popup was shown";
  }
  MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");
  const std::size_t before = Mapped().size();
  const Outcome frozen = RunVek(Today(3), {}, true);
  EXPECT_EQ(frozen.exit_code, 0) << "under a clock that stands still";
  EXPECT_EQ(frozen.out + frozen.err, "");
  EXPECT_EQ(Mapped().size(), before + 1) << "no popup was shown under a clock that stands still";
}

// A popup whose sound still plays is ended by SIGTERM, as every program is at logout: the
// sound library must not take the signal over for an event loop that vek does not run.
TEST_F(LifeTest, EndsOnSigterm) {
  WriteBitmap(folder_.path() / "picture.bmp", 50, 40, {kWhite, {0, 90, 200}}, [](int, int) { return 1; });
  WriteSound(folder_.path() / "tune.wav", 20000);
  MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");
  StartVek();
  const std::optional<Window> popup = WaitForPopup();
  ASSERT_TRUE(popup) << "no popup was shown";
  SignalVek(SIGTERM);
  EXPECT_FALSE(WaitForVek(10).hung) << "vek outlived SIGTERM";
  // faketime passes the signal on; the popup goes only if vek itself has ended.
  EXPECT_TRUE(WaitFor([&] { return !Viewable(*popup); }, 5)) << "vek outlived SIGTERM";
}

// A second run on the same day stops at the daily gate: no window is ever mapped.
TEST_F(LifeTest, SecondRunTheSameDayShowsNothing) {
  WriteBitmap(folder_.path() / "picture.bmp", 50, 40, {kWhite, {200, 100, 0}}, [](int, int) { return 1; });
  WriteSound(folder_.path() / "tune.wav", 300);
  MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");
  ASSERT_EQ(RunVek(Today()).exit_code, 0);
  ASSERT_EQ(Mapped().size(), 1u);

  const Outcome second = RunVek(LaterToday());
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out + second.err, "");
  EXPECT_EQ(Mapped().size(), 1u) << "the second run mapped a window";
}

// A sound that cannot be opened or played ends the popup during its initialisation: no
// window is ever mapped, vek exits 0 silently, and the day is used up.
TEST_F(LifeTest, NoWindowWhenTheSoundCannotBeOpened) {
  WriteBitmap(folder_.path() / "picture.bmp", 50, 40, {kWhite, {200, 100, 0}}, [](int, int) { return 1; });
  WriteSound(folder_.path() / "tune.wav", 300);
  std::ofstream(folder_.path() / "text.wav") << "not a wave file at all\n";
  struct Case {
    const char* what;
    const char* sound;               // in the test's folder
    std::vector<std::string> extra;  // environment changes
  };
  const Case cases[] = {
      {"a missing sound file", "missing.wav", {}},
      {"a file that is no wave file", "text.wav", {}},
      {"no sound device", "tune.wav", {"SDL_AUDIODRIVER=no-such-driver"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeHive(folder_.path() / "picture.bmp", folder_.path() / c.sound);
    const Outcome run = RunVek(Today(), c.extra);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_TRUE(Mapped().empty()) << "a window was mapped";
    EXPECT_EQ(folder_.Day(), TodaysStamp());
  }
}

// Without a display to show on (none named, or one with no server) the run ends
// silently with exit code 0, and the day is used up.
TEST_F(LifeTest, NoDisplayEndsSilently) {
  WriteBitmap(folder_.path() / "picture.bmp", 50, 40, {kWhite, {200, 100, 0}}, [](int, int) { return 1; });
  WriteSound(folder_.path() / "tune.wav", 300);
  struct Case {
    const char* what;
    std::string display;  // the environment change
  };
  const Case cases[] = {
      {"no DISPLAY", "DISPLAY"},
      {"an empty DISPLAY", "DISPLAY="},
      // Not the number of a server that was started and stopped: the X servers of tests
      // running beside this one take the lowest free numbers, and one may take that.
      {"a display with no server", "DISPLAY=:4093"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");
    const Outcome run = RunVek(Today(), {c.display});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(folder_.Day(), TodaysStamp());
  }
}

}  // namespace
}  // namespace vek::testing
