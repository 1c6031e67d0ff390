// monitors_test.cpp: where the popup appears on desktops of several monitors, read from the
// X server.
#include "vek_fixture.h"

#include <X11/Xatom.h>

#include <string>

#include "media.h"

namespace vek::testing {
namespace {

using MonitorsTest = VekTest;

// A root property of 32-bit CARDINALs holding x, y, width, height for each rectangle.
void SetRectangles(::Display* x, const char* name, const std::vector<RECT>& rects) {
  std::vector<long> values;
  for (const RECT& r : rects)
    values.insert(values.end(), {r.left, r.top, r.right - r.left, r.bottom - r.top});
  XChangeProperty(x, DefaultRootWindow(x), XInternAtom(x, name, False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
  XSync(x, False);
}

// The popup is centred in the primary monitor's work area: the monitor RandR marks primary
// (else its first, else Xinerama's first screen), cut to what the window manager leaves free
// there, from its per-monitor work areas where it publishes them, else from the desktop's
// work area across all monitors.
TEST_F(MonitorsTest, CentredOnThePrimaryMonitor) {
  using Commands = std::vector<std::vector<std::string>>;
  struct Case {
    const char* what;
    std::string screen;               // Xvfb's screen
    std::vector<std::string> extra;   // Xvfb's other arguments
    Commands xrandr;                  // run in order before vek starts
    std::vector<RECT> net_workarea;   // of desktop 0; none: no _NET_WORKAREA
    std::vector<RECT> gtk_workareas;  // _GTK_WORKAREAS_D0; none: not published
    POINT expected;                   // the 300x201 popup's top left corner
  };
  const Commands left_primary = {{"--setmonitor", "*L", "1024/270x768/203+0+0", "screen"},
                                 {"--setmonitor", "R", "1024/270x768/203+1024+0", "none"}};
  const Commands right_primary = {{"--setmonitor", "*R", "1024/270x768/203+1024+0", "screen"},
                                  {"--setmonitor", "L", "1024/270x768/203+0+0", "none"}};
  const Commands none_primary = {{"--setmonitor", "R", "1024/270x768/203+1024+0", "screen"},
                                 {"--setmonitor", "L", "1024/270x768/203+0+0", "none"}};
  const Commands unequal = {{"--setmonitor", "*L", "1280/338x800/211+0+0", "screen"},
                            {"--setmonitor", "R", "1024/270x768/203+1280+0", "none"}};
  const Commands unequal_right = {{"--setmonitor", "L", "1280/338x800/211+0+0", "screen"},
                                  {"--setmonitor", "*R", "1024/270x768/203+1280+0", "none"}};
  const Case cases[] = {
      {"the left monitor primary", "2048x768x24", {}, left_primary, {}, {}, {362, 283}},
      {"the right monitor primary", "2048x768x24", {}, right_primary, {}, {}, {1386, 283}},
      {"none marked primary: the first", "2048x768x24", {}, none_primary, {}, {}, {1386, 283}},
      {"a panel across both, the left primary",
       "2048x768x24",
       {},
       left_primary,
       {{0, 0, 2048, 740}},
       {},
       {362, 269}},
      {"a panel across both, the right primary",
       "2048x768x24",
       {},
       right_primary,
       {{0, 32, 2048, 768}},
       {},
       {1386, 299}},
      {"per-monitor work areas, the left primary",
       "2304x800x24",
       {},
       unequal,
       {{0, 32, 2304, 768}},
       {{0, 32, 1280, 740}, {1280, 0, 2304, 768}},
       {490, 285}},
      {"per-monitor work areas, the right primary",
       "2304x800x24",
       {},
       unequal_right,
       {{0, 32, 2304, 768}},
       {{0, 32, 1280, 740}, {1280, 0, 2304, 768}},
       {1642, 283}},
      {"one monitor, a panel", "1024x768x24", {}, {}, {{0, 0, 1024, 740}}, {}, {362, 269}},
      {"no RandR: Xinerama's first screen",
       "800x600x24",
       {"-extension", "RANDR", "+xinerama", "-screen", "1", "1024x768x24"},
       {},
       {},
       {},
       {250, 199}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartServer(c.screen, c.extra);
    for (const auto& command : c.xrandr) {
      std::vector<std::string> argv{"xrandr"};
      argv.insert(argv.end(), command.begin(), command.end());
      const Outcome set = folder_.Run(argv);
      ASSERT_EQ(set.exit_code, 0) << set.err;
    }
    if (!c.net_workarea.empty()) SetWorkAreas(c.net_workarea, 0);
    if (!c.gtk_workareas.empty()) SetRectangles(x_, "_GTK_WORKAREAS_D0", c.gtk_workareas);
    const std::filesystem::path picture = folder_.path() / "picture.bmp";
    const std::filesystem::path sound = folder_.path() / "tune.wav";
    WriteBitmap(picture, 300, 201, {kWhite, {0, 90, 200}}, [](int x, int y) { return (x + y) % 3 ? 1 : 0; });
    WriteSound(sound, 500);
    MakeHive(picture, sound);
    StartVek();
    const std::optional<Window> popup = WaitForPopup();
    ASSERT_TRUE(popup) << "no popup was shown";
    const RECT bounds = GeometryOf(*popup);
    EXPECT_EQ(bounds.left, c.expected.x);
    EXPECT_EQ(bounds.top, c.expected.y);
    EXPECT_EQ(WaitForVek().exit_code, 0);
  }
}

}  // namespace
}  // namespace vek::testing
