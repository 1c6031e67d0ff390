// window_test.cpp: where windows appear and what the window manager is told about them.
#include "driver_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vek::testing {
namespace {

using WindowTest = DriverTest;

// The property's 32-bit items, or nothing when it is missing.
std::vector<long> Property(::Display* x, Window w, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 64, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  }
  if (data) XFree(data);
  return items;
}

bool HasAtom(::Display* x, const std::vector<long>& atoms, const char* name) {
  return std::count(atoms.begin(), atoms.end(), static_cast<long>(XInternAtom(x, name, False))) == 1;
}

// The server puts the window exactly at its bounds, whatever its size, on and off screen.
TEST_F(WindowTest, AppearsAtItsBounds) {
  const RECT cases[] = {
      {100, 50, 400, 250},       // an ordinary picture
      {0, 0, 1, 1},              // the smallest
      {128, 128, 1152, 896},     // 1024 x 768, centred
      {-20, -10, 180, 90},       // partly off the screen's top left
      {1200, 1000, 1400, 1100},  // partly off its bottom right
  };
  for (const RECT& bounds : cases) {
    const drivers::WindowId w = ShowWindow(bounds);
    const RECT got = GeometryOf(w);
    EXPECT_EQ(got.left, bounds.left);
    EXPECT_EQ(got.top, bounds.top);
    EXPECT_EQ(got.right, bounds.right);
    EXPECT_EQ(got.bottom, bounds.bottom);
    driver_->DestroyWindow(w);
  }
}

// A move gives the window its new place and size, and the size hints follow it.
TEST_F(WindowTest, MovesToNewBounds) {
  const drivers::WindowId w = ShowWindow({0, 0, 228, 356});
  const RECT moved{376, 334, 904, 690};
  driver_->MoveWindow(w, moved);
  EXPECT_TRUE(WaitFor([&] { return GeometryOf(w).left == moved.left; }));
  const RECT got = GeometryOf(w);
  EXPECT_EQ(got.top, moved.top);
  EXPECT_EQ(got.right, moved.right);
  EXPECT_EQ(got.bottom, moved.bottom);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(x_, w, &hints, &supplied));
  EXPECT_EQ(hints.x, moved.left);
  EXPECT_EQ(hints.y, moved.top);
  EXPECT_EQ(hints.min_width, 528);
  EXPECT_EQ(hints.max_height, 356);
}

// Under a manager that maps a window off the place it asked for (as one that made room for a
// frame it then left out), a window without frame asks once more for its place; one put
// where it asked, or a framed one (whose client lies inside its bounds), asks nothing more.
TEST_F(WindowTest, AsksAgainForItsPlaceWhenMappedElsewhere) {
  struct Case {
    DWORD style;
    POINT offset;  // where the manager maps it, from its place
    bool asks_again;
  };
  const Case cases[] = {
      {kPopupStyle, {2, 18}, true},
      {kPopupStyle, {0, 0}, false},
      {WS_OVERLAPPEDWINDOW, {2, 18}, false},
  };
  // This connection manages the screen: maps and configure requests come to it.
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureRedirectMask);
  XSync(x_, False);  // before the driver's first map
  const RECT bounds{100, 60, 260, 160};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.style << std::dec << " mapped " << c.offset.x << ", "
                                      << c.offset.y << " off");
    events_.reports.clear();
    const drivers::WindowId w = driver_->CreateWindow({bounds, c.style, kPopupExStyle});
    ASSERT_NE(w, 0u);
    driver_->ShowWindow(w, true);
    std::optional<POINT> asked;
    const auto serve = [&] {
      while (XPending(x_)) {
        XEvent e{};
        XNextEvent(x_, &e);
        if (e.type == MapRequest && e.xmaprequest.window == w) {
          XMoveWindow(x_, w, bounds.left + c.offset.x, bounds.top + c.offset.y);
          XMapWindow(x_, w);
        } else if (e.type == ConfigureRequest && e.xconfigurerequest.window == w &&
                   (e.xconfigurerequest.value_mask & (CWX | CWY))) {
          asked = POINT{e.xconfigurerequest.x, e.xconfigurerequest.y};
        }
      }
    };
    // The driver takes the focus once the map has come, after it looked at its place.
    EXPECT_TRUE(WaitFor([&] {
      serve();
      return events_.Has({Report::kActivated, w, 0, true});
    }));
    XSync(x_, False);
    serve();
    EXPECT_EQ(asked.has_value(), c.asks_again);
    if (asked) {
      EXPECT_EQ(asked->x, bounds.left);
      EXPECT_EQ(asked->y, bounds.top);
    }
    driver_->DestroyWindow(w);
  }
}

// Styles become hints: a window without caption or frame gets no decorations, a tool window
// no taskbar or pager entry, a window without sizing frame a fixed size; every window asks
// for its own position, takes part in WM_DELETE_WINDOW and stays a managed window.
TEST_F(WindowTest, TellsTheWindowManagerItsStyles) {
  struct Case {
    DWORD style;
    DWORD ex_style;
    bool undecorated;
    bool skips_taskbar;
    bool fixed_size;
  };
  const Case cases[] = {
      {kPopupStyle, kPopupExStyle, true, true, true},  // the popup
      {WS_POPUP, 0, true, false, true},                // a bare popup with a taskbar entry
      {WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW, false, true, true},
      {WS_OVERLAPPEDWINDOW, 0, false, false, false},  // a framed, sizeable window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.style << " " << c.ex_style);
    const drivers::WindowId w = ShowWindow({10, 20, 110, 220}, c.style, c.ex_style);
    const std::vector<long> motif = Property(x_, w, "_MOTIF_WM_HINTS", AnyPropertyType);
    if (c.undecorated) {
      ASSERT_EQ(motif.size(), 5u);
      EXPECT_EQ(motif[0] & 2, 2);  // decorations given
      EXPECT_EQ(motif[2], 0);      // and none wanted
    } else {
      EXPECT_TRUE(motif.empty());
    }
    const std::vector<long> state = Property(x_, w, "_NET_WM_STATE", XA_ATOM);
    EXPECT_EQ(HasAtom(x_, state, "_NET_WM_STATE_SKIP_TASKBAR"), c.skips_taskbar);
    EXPECT_EQ(HasAtom(x_, state, "_NET_WM_STATE_SKIP_PAGER"), c.skips_taskbar);
    EXPECT_EQ(HasAtom(x_, state, "_KDE_NET_WM_STATE_SKIP_SWITCHER"), c.skips_taskbar);
    // The types in the order of preference: splash first, for managers that take the first.
    std::vector<long> types;
    for (const char* name : c.undecorated ? std::vector<const char*>{"_NET_WM_WINDOW_TYPE_SPLASH",
                                                                     "_NET_WM_WINDOW_TYPE_NOTIFICATION"}
                                          : std::vector<const char*>{"_NET_WM_WINDOW_TYPE_NORMAL"}) {
      types.push_back(static_cast<long>(XInternAtom(x_, name, False)));
    }
    EXPECT_EQ(Property(x_, w, "_NET_WM_WINDOW_TYPE", XA_ATOM), types);
    const std::vector<long> no_extents{0, 0, 0, 0};
    EXPECT_EQ(Property(x_, w, "_GTK_FRAME_EXTENTS", XA_CARDINAL),
              c.undecorated ? no_extents : std::vector<long>());

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x_, w, &hints, &supplied));
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_EQ(hints.x, 10);
    EXPECT_EQ(hints.y, 20);
    EXPECT_EQ((hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize), c.fixed_size);
    // Without frame, the place asked for is the window's own, outside any border drawn.
    EXPECT_EQ((hints.flags & PWinGravity) ? hints.win_gravity : NorthWestGravity,
              c.undecorated ? StaticGravity : NorthWestGravity);

    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(x_, w, &protocols, &count));
    EXPECT_TRUE(std::count(protocols, protocols + count, XInternAtom(x_, "WM_DELETE_WINDOW", False)) == 1);
    XFree(protocols);

    XWindowAttributes attributes{};
    XGetWindowAttributes(x_, w, &attributes);
    EXPECT_FALSE(attributes.override_redirect);
    EXPECT_FALSE(HasAtom(x_, state, "_NET_WM_STATE_ABOVE"));  // not kept above others
    driver_->DestroyWindow(w);
  }
}

// The popup's types by the manager that runs, as the root names it: the notification type
// first only under herbstluftwm, whose default rules frame a splash and leave a notification
// unmanaged; splash first under any other, and when the manager the root names is gone.
TEST_F(WindowTest, PutsTheNotificationTypeFirstUnderHerbstluftwm) {
  struct Case {
    const char* name;   // the manager's _NET_WM_NAME
    bool names_itself;  // its window names itself too, as while it runs
    bool notification_first;
  };
  const Case cases[] = {
      {"herbstluftwm", true, true},
      {"herbstluftwm", false, false},  // a manager gone, its root property left behind
      {"herbstluftwm2", true, false},  // a longer name that starts the same
      {"herbstluft", true, false},
      {"Openbox", true, false},
  };
  const Window root = DefaultRootWindow(x_);
  const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom utf8 = XInternAtom(x_, "UTF8_STRING", False);
  const long splash = static_cast<long>(XInternAtom(x_, "_NET_WM_WINDOW_TYPE_SPLASH", False));
  const long notification = static_cast<long>(XInternAtom(x_, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << (c.names_itself ? "" : ", gone"));
    const Window manager = XCreateSimpleWindow(x_, root, -1, -1, 1, 1, 0, 0, 0);
    const Window named = c.names_itself ? manager : None;
    XChangeProperty(x_, root, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&manager), 1);
    XChangeProperty(x_, manager, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&named), 1);
    XChangeProperty(x_, manager, XInternAtom(x_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(c.name), static_cast<int>(std::strlen(c.name)));
    XSync(x_, False);
    const drivers::WindowId w = ShowWindow({10, 20, 110, 220});
    const std::vector<long> types = c.notification_first ? std::vector<long>{notification, splash}
                                                         : std::vector<long>{splash, notification};
    EXPECT_EQ(Property(x_, w, "_NET_WM_WINDOW_TYPE", XA_ATOM), types);
    driver_->DestroyWindow(w);
    XDestroyWindow(x_, manager);
  }
}

// Under a window manager (here the test, redirecting the root's structure requests), showing
// in the foreground asks the manager to map the window, with its state already set, and to
// activate it on an application's behalf; a hidden window is withdrawn and shows again.
TEST_F(WindowTest, AsksTheWindowManagerToMapAndActivate) {
  const Window root = DefaultRootWindow(x_);
  XSelectInput(x_, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(x_, False);
  const drivers::WindowId w = driver_->CreateWindow({{300, 200, 500, 300}, kPopupStyle, kPopupExStyle});
  driver_->ShowWindow(w, true);

  bool map_requested = false;
  bool activation_requested = false;
  long source = 0;
  bool state_before_map = false;
  const Atom active_window = XInternAtom(x_, "_NET_ACTIVE_WINDOW", False);
  EXPECT_TRUE(WaitFor([&] {
    while (XPending(x_)) {
      XEvent e;
      XNextEvent(x_, &e);
      if (e.type == MapRequest && e.xmaprequest.window == w) {
        map_requested = true;
        state_before_map =
            HasAtom(x_, Property(x_, w, "_NET_WM_STATE", XA_ATOM), "_NET_WM_STATE_SKIP_TASKBAR");
      }
      if (e.type == ClientMessage && e.xclient.message_type == active_window && e.xclient.window == w) {
        activation_requested = true;
        source = e.xclient.data.l[0];
      }
    }
    return map_requested && activation_requested;
  }));
  EXPECT_TRUE(state_before_map);
  EXPECT_EQ(source, 1);

  // The manager maps it; the driver then withdraws it on Hide.
  XMapWindow(x_, w);
  XSync(x_, False);
  driver_->HideWindow(w);
  bool withdrawn = false;
  EXPECT_TRUE(WaitFor([&] {
    while (XPending(x_)) {
      XEvent e;
      XNextEvent(x_, &e);
      if (e.type == UnmapNotify && e.xunmap.window == w) withdrawn = true;
    }
    return withdrawn;
  }));
}

}  // namespace
}  // namespace vek::testing
