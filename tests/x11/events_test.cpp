// events_test.cpp: what reaches the layer from the X server, and what does not.
#include "driver_fixture.h"
#include "x_client.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vek::testing {
namespace {

using EventsTest = DriverTest;

// A window that has drawn is exposed when shown, and in the foreground it becomes active;
// focus taken by another window deactivates it, and focus given back activates it again.
TEST_F(EventsTest, ShowingExposesAndActivates) {
  const drivers::WindowId w = driver_->CreateWindow({{50, 50, 250, 150}, kPopupStyle, kPopupExStyle});
  driver_->Present(w, Filled(200, 100, 0x00FF00).View());
  driver_->ShowWindow(w, true);
  EXPECT_TRUE(WaitFor([&] {
    return events_.Has({Report::kExposed, w}) && events_.Has({Report::kActivated, w, 0, true});
  }));

  const Window other = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 400, 400, 50, 50, 0, 0, 0);
  XMapWindow(x_, other);
  XSetInputFocus(x_, other, RevertToParent, CurrentTime);
  XSync(x_, False);
  EXPECT_TRUE(WaitFor([&] { return events_.Has({Report::kActivated, w, 0, false}); }));

  events_.reports.clear();
  XSetInputFocus(x_, w, RevertToParent, CurrentTime);
  XSync(x_, False);
  EXPECT_TRUE(WaitFor([&] { return events_.Has({Report::kActivated, w, 0, true}); }));
  EXPECT_EQ(events_.Only(Report::kActivated).size(), 1u);
}

// Keys typed on the active window arrive as virtual keys, with Alt as the modifier flag.
TEST_F(EventsTest, KeysArriveAsVirtualKeys) {
  const drivers::WindowId w = ShowWindow({50, 50, 250, 150});
  ASSERT_TRUE(WaitFor([&] { return events_.Has({Report::kActivated, w, 0, true}); }));
  struct Case {
    const char* name;
    std::vector<KeySym> held;  // pressed in order, then released in reverse
    std::vector<Report> expected;
  };
  const Case cases[] = {
      {"Escape", {XK_Escape}, {{Report::kKeyPressed, w, VK_ESCAPE, false}}},
      {"Enter", {XK_Return}, {{Report::kKeyPressed, w, VK_RETURN, false}}},
      {"keypad Enter", {XK_KP_Enter}, {{Report::kKeyPressed, w, VK_RETURN, false}}},
      {"Alt+F4",
       {XK_Alt_L, XK_F4},
       {{Report::kKeyPressed, w, VK_MENU, false}, {Report::kKeyPressed, w, VK_F4, true}}},
      {"a letter, shifted",
       {XK_Shift_L, XK_a},
       {{Report::kKeyPressed, w, VK_SHIFT, false}, {Report::kKeyPressed, w, 'A', false}}},
      {"a digit", {XK_7}, {{Report::kKeyPressed, w, '7', false}}},
      {"space", {XK_space}, {{Report::kKeyPressed, w, VK_SPACE, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.reports.clear();
    Type(x_, c.held);
    XSync(x_, False);
    EXPECT_TRUE(WaitFor([&] { return events_.Only(Report::kKeyPressed).size() >= c.expected.size(); }));
    EXPECT_EQ(events_.Only(Report::kKeyPressed), c.expected);
  }
}

// A close request from the window manager arrives as such and as nothing else.
TEST_F(EventsTest, CloseRequestsArrive) {
  const drivers::WindowId w = ShowWindow({50, 50, 250, 150});
  driver_->Present(w, Filled(200, 100, 0x00FF00).View());
  ASSERT_TRUE(WaitFor([&] {
    return events_.Has({Report::kExposed, w}) && events_.Has({Report::kActivated, w, 0, true});
  }));
  events_.reports.clear();

  RequestClose(x_, w);
  EXPECT_TRUE(WaitFor([&] { return !events_.reports.empty(); }));
  EXPECT_EQ(events_.reports, (std::vector<Report>{{Report::kCloseRequested, w}}));
}

// A click arrives with its place in the window; on a window that lost the focus it also
// brings the focus back, reported after the click. Wheel steps are no clicks.
// The exposure that the first Present's shape brings is awaited before the focus moves, so
// that it cannot arrive among the reports of the click.
TEST_F(EventsTest, ClicksArriveAndActivate) {
  const drivers::WindowId w = ShowWindow({50, 50, 250, 150});
  driver_->Present(w, Filled(200, 100, 0x00FF00).View());
  ASSERT_TRUE(WaitFor([&] {
    return events_.Has({Report::kExposed, w}) && events_.Has({Report::kActivated, w, 0, true});
  }));
  const Window other = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 400, 400, 50, 50, 0, 0, 0);
  XMapWindow(x_, other);
  XSetInputFocus(x_, other, RevertToParent, CurrentTime);
  XSync(x_, False);
  ASSERT_TRUE(WaitFor([&] { return events_.Has({Report::kActivated, w, 0, false}); }));
  events_.reports.clear();

  XTestFakeMotionEvent(x_, DefaultScreen(x_), 100, 70, CurrentTime);
  for (unsigned button : {4u, 5u, 1u}) {
    XTestFakeButtonEvent(x_, button, True, CurrentTime);
    XTestFakeButtonEvent(x_, button, False, CurrentTime);
  }
  XSync(x_, False);
  EXPECT_TRUE(WaitFor([&] { return events_.reports.size() >= 2; }));
  EXPECT_EQ(events_.reports,
            (std::vector<Report>{{Report::kClicked, w, 0, false, 50, 20}, {Report::kActivated, w, 0, true}}));
}

}  // namespace
}  // namespace vek::testing
