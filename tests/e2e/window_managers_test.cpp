// window_managers_test.cpp: the popup under the window managers that run on Xvfb: where it
// stands, that nothing frames it, that the desktop shows through its white, and that its
// states stay as it set them; and under weston's, in a Wayland session.
#include "vek_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "media.h"
#include "x_client.h"

namespace vek::testing {
namespace {

// A window manager, how it is started, and the files its user has made in the home folder
// (a configured user: no first-run dialog stands on the desktop and changes its look when
// the popup takes the focus). Where its default rules leave no way to show the popup right,
// the row says how it is shown instead; a right showing leaves those fields as they are.
struct Manager {
  const char* name;                                       // the test's name
  std::vector<std::string> argv;                          // starts it
  std::vector<std::pair<std::string, std::string>> home;  // path in the home folder, content
  RECT frame{};                                           // what it draws beyond each edge
  std::vector<const char*> dropped{};                     // states it does not support and drops
  const char* ready = nullptr;  // a shell command that succeeds once its start-up script has run
};

void PrintTo(const Manager& manager, std::ostream* out) { *out << manager.name; }

class WindowManagersTest : public VekTest, public ::testing::WithParamInterface<Manager> {};

constexpr std::uint32_t kDesktop = 0x336699;  // unless the manager paints a wallpaper of its own

bool OnPath(const std::string& program) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    if (access((dir + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Whether two 0xRRGGBB pixels differ by at most `steps` in each channel.
bool Near(std::uint32_t a, std::uint32_t b, int steps) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (difference > steps || difference < -steps) return false;
  }
  return true;
}

// Whether some client holds the root's redirection: a window manager runs. Read from the
// root's event masks, never by taking the redirection for a moment, which would make a
// manager starting just then give up.
bool Managed(::Display* x) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x, DefaultRootWindow(x), &attributes) &&
         (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

std::vector<long> Cardinals(::Display* x, Window w, const char* name, Atom type) {
  std::vector<long> values;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 1024, False, type, &actual, &format, &count,
                         &remaining, &data) == Success &&
      data && format == 32) {
    const auto* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

// The viewable window whose class is "vek", anywhere in the tree; None when there is none.
Window FindVek(::Display* x, Window under) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, under, &root, &parent, &children, &count)) return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    XClassHint hint{};
    if (XGetClassHint(x, children[i], &hint)) {
      XWindowAttributes a{};
      if (std::string(hint.res_name) == "vek" && XGetWindowAttributes(x, children[i], &a) &&
          a.map_state == IsViewable) {
        found = children[i];
      }
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (found == None) found = FindVek(x, children[i]);
  }
  if (children) XFree(children);
  return found;
}

bool Lists(const std::vector<long>& atoms, ::Display* x, const char* name) {
  return std::find(atoms.begin(), atoms.end(), static_cast<long>(XInternAtom(x, name, False))) != atoms.end();
}

// The window's ancestor just below the root: the window manager's frame, or itself.
Window TopLevel(::Display* x, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, w, &root, &parent, &children, &count)) return w;
    if (children) XFree(children);
    if (parent == root || parent == None) return w;
    w = parent;
  }
}

// Under each window manager the popup floats where it asked to be (centred in the work area
// the manager publishes), with nothing around it, the desktop as it was showing through its
// white (no shadow there), and its skip states kept.
TEST_P(WindowManagersTest, FloatsUndecoratedWhereItAsks) {
  const Manager& c = GetParam();
  const std::vector<Rgb> palette = {kWhite, {200, 30, 40}, {0, 120, 60}};
  constexpr int kWidth = 161, kHeight = 97;
  const auto index = [](int x, int y) {
    if (x > 60 && x < 100 && y > 30 && y < 70) return 0;  // a white hole
    return ((x / 8) + (y / 8)) % 3;
  };
  WriteBitmap(folder_.path() / "picture.bmp", kWidth, kHeight, palette, index);
  WriteSound(folder_.path() / "tune.wav", 5000);
  // Windows come and go under the managers; a request on one just gone is no failure.
  const XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  ASSERT_TRUE(OnPath(c.argv[0])) << c.argv[0] << " is not installed (scripts/setup-deps.sh installs it)";
  SetDesktopColour(kDesktop);
  for (const auto& [path, content] : c.home) {
    const std::filesystem::path file = folder_.path() / "home" / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << content;
  }
  Child manager = folder_.Start(c.argv);
  // A manager that loads toolkits and settings can take a while on a machine under load.
  if (!WaitFor([&] { return Managed(x_) || !manager.Running(); }, 60) || !manager.Running()) {
    const Outcome ended = manager.Finish();
    FAIL() << c.name << " did not start: " << ended.out << ended.err;
  }
  if (c.ready) {
    ASSERT_TRUE(WaitFor(
        [&] {
          return folder_.Start({"sh", "-c", c.ready}).Wait(std::chrono::seconds(10)).exit_code == 0;
        },
        60))
        << c.name << "'s start-up script did not finish";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // its panels, wallpaper and work area settle
  // The desktop as the manager shows it, where the popup will stand.
  const Window root = DefaultRootWindow(x_);
  const std::vector<long> desktop = Cardinals(x_, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  const std::vector<long> areas = Cardinals(x_, root, "_NET_WORKAREA", XA_CARDINAL);
  const std::size_t current = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]);
  RECT work{0, 0, 1024, 768};
  if (areas.size() >= 4 * (current + 1)) {
    const long* a = &areas[4 * current];
    work = RECT{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]), static_cast<LONG>(a[0] + a[2]),
                static_cast<LONG>(a[1] + a[3])};
  }
  const POINT expected{work.left + (work.right - work.left - kWidth) / 2,
                       work.top + (work.bottom - work.top - kHeight) / 2};
  const std::vector<std::uint32_t> before =
      Screenshot({expected.x, expected.y, expected.x + kWidth, expected.y + kHeight});
  MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");
  StartVek();
  Window popup = None;
  ASSERT_TRUE(WaitFor([&] { return (popup = FindVek(x_, DefaultRootWindow(x_))) != None; })) << "no popup";

  // Centred in the work area of the current desktop, as the manager publishes it.
  RECT bounds{};
  EXPECT_TRUE(WaitFor(
      [&] {
        bounds = GeometryOf(popup);
        return bounds.left == expected.x && bounds.top == expected.y;
      },
      1))
      << (VekRunning() ? "" : "vek has ended; ") << "at (" << bounds.left << ", " << bounds.top
      << ") instead of (" << expected.x << ", " << expected.y << ")";
  EXPECT_EQ(bounds.right - bounds.left, kWidth);
  EXPECT_EQ(bounds.bottom - bounds.top, kHeight);

  // Nothing around it: its frame, if any, with the frame's own border, is no larger than it
  // (once the manager has finished framing it).
  RECT frame{};
  WaitFor(
      [&] {
        const Window top = TopLevel(x_, popup);
        const RECT inner = GeometryOf(top);
        XWindowAttributes top_attributes{};
        XGetWindowAttributes(x_, top, &top_attributes);
        const int border = top_attributes.border_width;
        frame = RECT{inner.left - border, inner.top - border, inner.right + border, inner.bottom + border};
        return frame.left == bounds.left - c.frame.left && frame.top == bounds.top - c.frame.top &&
               frame.right == bounds.right + c.frame.right && frame.bottom == bounds.bottom + c.frame.bottom;
      },
      3);
  EXPECT_EQ(frame.left, bounds.left - c.frame.left);
  EXPECT_EQ(frame.top, bounds.top - c.frame.top);
  EXPECT_EQ(frame.right, bounds.right + c.frame.right);
  EXPECT_EQ(frame.bottom, bounds.bottom + c.frame.bottom);

  // The picture's colours, and the desktop as it was through its white.
  std::vector<std::uint32_t> expected_shot;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb colour = palette[index(x, y)];
      const std::uint32_t desktop_there = before[static_cast<std::size_t>(y) * kWidth + x];
      expected_shot.push_back(colour == kWhite ? desktop_there : colour.Pixel());
    }
  }
  std::vector<std::uint32_t> shot;
  EXPECT_TRUE(WaitFor([&] { return (shot = Screenshot(GeometryOf(popup))) == expected_shot; }, 3))
      << shot.size() << " pixels read, "
      << std::count_if(shot.begin(), shot.end(),
                       [&, i = std::size_t{0}](std::uint32_t p) mutable {
                         return i < expected_shot.size() && p != expected_shot[i++];
                       })
      << " pixels differ";

  // Under a compositing manager its pixels carry alpha, so that a compositor that lays a frame
  // beneath it blends the desktop through where its shape cuts it away.
  XWindowAttributes popup_attributes{};
  XGetWindowAttributes(x_, popup, &popup_attributes);
  XVisualInfo alpha{};
  const bool composited = XGetSelectionOwner(x_, XInternAtom(x_, "_NET_WM_CM_S0", False)) != None &&
                          XMatchVisualInfo(x_, DefaultScreen(x_), 32, TrueColor, &alpha);
  EXPECT_EQ(popup_attributes.depth, composited ? 32 : DefaultDepth(x_, DefaultScreen(x_)));

  // Its states as it set them, but for those the manager does not support.
  const std::vector<long> state = Cardinals(x_, popup, "_NET_WM_STATE", XA_ATOM);
  const std::vector<long> supported = Cardinals(x_, root, "_NET_SUPPORTED", XA_ATOM);
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const bool dropped = std::find_if(c.dropped.begin(), c.dropped.end(), [&](const char* d) {
                           return std::string(d) == name;
                         }) != c.dropped.end();
    EXPECT_EQ(Lists(state, x_, name), !dropped) << name << (dropped ? " was kept" : " was dropped");
    if (dropped) {
      EXPECT_FALSE(Lists(supported, x_, name)) << name << " is supported, yet dropped";
    }
  }
  EXPECT_EQ(WaitForVek().exit_code, 0);
  XSetErrorHandler(previous);
}

// A Wayland session: weston, headless and drawn in memory, with its rootless Xwayland, whose
// window manager places every window and draws a frame beneath it with a shadow. Judged from
// weston's own screenshots of its output.
class WestonTest : public VekTest {
 protected:
  static constexpr int kOutputWidth = 1024, kOutputHeight = 768;

  // weston's output as 0x00RRGGBB, row by row; empty when no screenshot could be taken.
  std::vector<std::uint32_t> Shot(const std::vector<std::string>& session) {
    const std::filesystem::path shots = folder_.path() / "shots";
    std::filesystem::remove_all(shots);
    std::filesystem::create_directories(shots);
    const std::string script =
        "cd '" + shots.string() +
        "' && weston-screenshooter && convert wayland-screenshot-*.png -alpha off -depth 8 rgb:shot.rgb";
    folder_.Start({"sh", "-c", script}, session).Wait(std::chrono::seconds(30));
    const std::string bytes = ReadFile(shots / "shot.rgb");
    std::vector<std::uint32_t> pixels;
    if (bytes.size() != std::size_t{3} * kOutputWidth * kOutputHeight) return pixels;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      const auto byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + k]));
      };
      pixels.push_back(byte(0) << 16 | byte(1) << 8 | byte(2));
    }
    return pixels;
  }
};

// The popup stands where weston puts a new window, with weston's shadow around it; its
// colours are its own, and its white shows the desktop (never the black of the frame's
// cleared pixels), through the shadow where that reaches beneath it.
TEST_F(WestonTest, ShowsTheDesktopThroughTheWhite) {
  ASSERT_TRUE(OnPath("weston")) << "weston is not installed (scripts/setup-deps.sh installs it)";
  const std::vector<Rgb> palette = {kWhite, {200, 30, 40}, {0, 120, 60}};
  constexpr int kWidth = 301, kHeight = 201;
  const auto index = [](int x, int y) {
    if (x >= 100 && x < 200 && y >= 60 && y < 140) return 0;  // a white hole, far from the edges
    return 1 + ((x / 8) + (y / 8)) % 2;
  };
  WriteBitmap(folder_.path() / "picture.bmp", kWidth, kHeight, palette, index);
  // Long enough for weston's screenshots on a loaded machine; the test ends with the sound.
  WriteSound(folder_.path() / "tune.wav", 15000);
  MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");

  const std::filesystem::path runtime = folder_.path() / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::vector<std::string> session = {"XDG_RUNTIME_DIR=" + runtime.string(),
                                            "WAYLAND_DISPLAY=vek-test"};
  const std::filesystem::path log = folder_.path() / "weston.log";
  Child weston =
      folder_.Start({"weston", "--backend=headless-backend.so", "--use-pixman",
                     "--width=" + std::to_string(kOutputWidth), "--height=" + std::to_string(kOutputHeight),
                     "--xwayland", "--socket=vek-test", "--idle-time=0", "--debug", "--log=" + log.string()},
                    session);
  const std::string listening = "xserver listening on display ";
  std::string display;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string text = ReadFile(log);
        const std::size_t at = text.find(listening);
        if (at == std::string::npos || text.find('\n', at) == std::string::npos) return false;
        display = text.substr(at + listening.size(), text.find('\n', at) - at - listening.size());
        return true;
      },
      60))
      << "weston did not start: " << ReadFile(log);
  // The first client starts Xwayland, and weston's window manager on it.
  ::Display* const xwayland = XOpenDisplay(display.c_str());
  ASSERT_NE(xwayland, nullptr) << "no Xwayland on " << display;
  const XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  // weston's window manager redirects the root's children before it claims the compositing
  // manager's selection, which is what tells vek that its white can be left transparent.
  const Atom compositing = XInternAtom(xwayland, "_NET_WM_CM_S0", False);
  EXPECT_TRUE(
      WaitFor([&] { return Managed(xwayland) && XGetSelectionOwner(xwayland, compositing) != None; }, 60))
      << "no compositing window manager on Xwayland";
  // The desktop as weston draws it, once its shell has painted the background and weston's
  // fade from black at start is over: two screenshots alike (the panel's clock aside, above).
  std::vector<std::uint32_t> before, earlier;
  const auto settled = [&] {
    constexpr std::size_t kBelowPanel = std::size_t{32} * kOutputWidth;
    return !before.empty() && earlier.size() == before.size() &&
           std::equal(before.begin() + kBelowPanel, before.end(), earlier.begin() + kBelowPanel);
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        earlier = std::move(before);
        before = Shot(session);
        return settled();
      },
      60))
      << "weston's desktop did not settle";

  StartVek(Today(), {"DISPLAY=" + display});
  Window popup = None;
  ASSERT_TRUE(WaitFor([&] { return (popup = FindVek(xwayland, DefaultRootWindow(xwayland))) != None; }))
      << "no popup";
  const auto at = [](const std::vector<std::uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y) * kOutputWidth + static_cast<std::size_t>(x)];
  };
  RECT bounds{};
  std::vector<std::uint32_t> shot;
  std::ostringstream missed;  // why the last screenshot did not show the colours
  const auto coloured = [&] {
    missed.str("");
    missed << "bounds " << bounds.left << "," << bounds.top << " to " << bounds.right << "," << bounds.bottom;
    if (shot.empty() || bounds.left < 0 || bounds.top < 0 || bounds.right + 8 > kOutputWidth ||
        bounds.bottom + 8 > kOutputHeight)
      return false;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb colour = palette[index(x, y)];
        const std::uint32_t shown = at(shot, bounds.left + x, bounds.top + y);
        if (colour != kWhite && shown != colour.Pixel()) {
          missed << ", (" << x << "," << y << ") showing " << std::hex << shown << " for " << colour.Pixel()
                 << std::dec;
          return false;
        }
      }
    }
    return true;
  };
  // The white pixels that show black, and those that show anything but the desktop.
  int black = 0, off_desktop = 0;
  const auto count_white = [&] {
    black = off_desktop = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (palette[index(x, y)] != kWhite) continue;
        const std::uint32_t shown = at(shot, bounds.left + x, bounds.top + y);
        black += shown == 0;
        // The shadow reaches some 40 px beneath the edges; the hole lies beyond it. weston
        // sometimes blends the window's transparent pixels a step off (each channel one
        // above the desktop); the desktop within two steps is the desktop.
        off_desktop += !Near(shown, at(before, bounds.left + x, bounds.top + y), 2);
      }
    }
  };
  // weston may present a frame or two of the window before it has all of vek's drawing:
  // what counts is the popup as it stays, its colours shown and its white showing the desktop.
  int shots = 0, empty_shots = 0, coloured_shots = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        bounds = WindowBounds(xwayland, popup);
        shot = Shot(session);
        ++shots;
        empty_shots += shot.empty();
        if (!coloured()) return false;
        ++coloured_shots;
        count_white();
        return black == 0 && off_desktop == 0;
      },
      30))
      << (VekRunning() ? "" : "vek has ended; ") << "the picture never showed whole in " << shots
      << " screenshots (" << empty_shots << " not taken, " << coloured_shots
      << " with its colours; in the last of those, " << black << " white pixels black and " << off_desktop
      << " not the desktop; the last screenshot: " << missed.str() << ")";
  // Not centred: weston places new windows itself, and answers every move with the place it chose.
  EXPECT_EQ(bounds.left, 32);
  EXPECT_EQ(bounds.top, 32);
  ASSERT_EQ(bounds.right - bounds.left, kWidth);
  ASSERT_EQ(bounds.bottom - bounds.top, kHeight);
  ASSERT_TRUE(coloured());
  EXPECT_EQ(black, 0) << "white pixels showing black";
  EXPECT_EQ(off_desktop, 0) << "white pixels not showing the desktop";
  // weston's shadow, just below the popup.
  int shadowed = 0;
  for (int x = 8; x < kWidth - 8; ++x)
    shadowed +=
        at(shot, bounds.left + x, bounds.bottom + 2) != at(before, bounds.left + x, bounds.bottom + 2);
  EXPECT_EQ(shadowed, kWidth - 16) << "no shadow below the popup";
  EXPECT_EQ(WaitForVek().exit_code, 0);
  XSetErrorHandler(previous);
  XCloseDisplay(xwayland);
}

INSTANTIATE_TEST_SUITE_P(
    Managers, WindowManagersTest,
    ::testing::Values(
        Manager{"openbox", {"openbox"}, {}},
        // It reads its settings through Xfconf, on a session bus: without one it exits at
        // once, unless a bus autolaunched on the display by an earlier run is still there.
        Manager{"xfwm4", {"dbus-run-session", "xfwm4", "--compositor=off"}, {}},
        Manager{"mutter", {"dbus-run-session", "mutter", "--x11", "--replace"}, {}},
        Manager{"fluxbox", {"fluxbox"}, {{".fluxbox/overlay", "background: none\n"}}},
        Manager{"i3", {"i3"}, {{".config/i3/config", "floating_modifier Mod1\n"}}},
        Manager{"bspwm", {"bspwm"}, {}}, Manager{"fvwm", {"fvwm"}, {}},
        // Its default rules give every client the theme's border.
        Manager{"awesome", {"awesome"}, {}, {1, 1, 1, 1}, {"_NET_WM_STATE_SKIP_PAGER"}},
        // Its start-up script sets the rules that leave notifications unmanaged.
        Manager{
            "herbstluftwm", {"herbstluftwm"}, {}, {}, {}, "herbstclient list_rules | grep -q manage=off"}),
    [](const ::testing::TestParamInfo<Manager>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vek::testing
