// screen_test.cpp: what the driver reports of the screen, and on which visuals it draws.
#include "driver_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace vek::testing {
namespace {

using ScreenTest = DriverTest;

void SetCardinals(::Display* x, const char* name, const std::vector<long>& values) {
  const Atom atom = XInternAtom(x, name, False);
  if (values.empty()) {
    XDeleteProperty(x, DefaultRootWindow(x), atom);
  } else {
    XChangeProperty(x, DefaultRootWindow(x), atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
  }
  XSync(x, False);
}

// The work area is the window manager's for the current desktop; without a usable one for
// it, the whole screen.
TEST_F(ScreenTest, WorkAreaOfTheCurrentDesktop) {
  struct Case {
    const char* name;
    std::vector<long> workarea;  // _NET_WORKAREA, empty: none
    std::vector<long> desktop;   // _NET_CURRENT_DESKTOP, empty: none
    RECT expected;
  };
  const Case cases[] = {
      {"no property", {}, {}, {0, 0, 1280, 1024}},
      {"one desktop, a panel on top", {0, 24, 1280, 1000}, {}, {0, 24, 1280, 1024}},
      {"panel on the left", {48, 0, 1232, 1024}, {0}, {48, 0, 1280, 1024}},
      {"second desktop is current", {0, 0, 1280, 1024, 0, 30, 1280, 960}, {1}, {0, 30, 1280, 990}},
      {"current desktop has no entry", {0, 24, 1280, 1000}, {3}, {0, 0, 1280, 1024}},
      {"a short property", {0, 24, 1280}, {}, {0, 0, 1280, 1024}},
      {"an empty area", {0, 24, 0, 1000}, {}, {0, 0, 1280, 1024}},
  };
  EXPECT_EQ(driver_->ScreenSize().cx, 1280);
  EXPECT_EQ(driver_->ScreenSize().cy, 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCardinals(x_, "_NET_WORKAREA", c.workarea);
    SetCardinals(x_, "_NET_CURRENT_DESKTOP", c.desktop);
    RECT area{-1, -1, -1, -1};
    ASSERT_TRUE(driver_->WorkArea(&area));
    EXPECT_EQ(area.left, c.expected.left);
    EXPECT_EQ(area.top, c.expected.top);
    EXPECT_EQ(area.right, c.expected.right);
    EXPECT_EQ(area.bottom, c.expected.bottom);
  }
}

// A screen of another depth: its bits per pixel as Windows counts them, and whether windows
// can be made on it (not on a palette visual); where they can, a drawn colour shows as the
// visual's nearest pixel.
class DepthTest : public DriverTest, public ::testing::WithParamInterface<std::tuple<const char*, int, bool, unsigned long>> {
 protected:
  std::string Screen() const override { return std::get<0>(GetParam()); }
};

TEST_P(DepthTest, DrawsOnTrueColourOnly) {
  const auto [screen, bits, draws, red_pixel] = GetParam();
  EXPECT_EQ(driver_->BitsPerPixel(), bits);
  const RECT bounds{10, 10, 30, 30};
  const drivers::WindowId w = driver_->CreateWindow({bounds, kPopupStyle, kPopupExStyle});
  EXPECT_EQ(w != 0, draws);
  if (!w) return;
  driver_->ShowWindow(w, true);
  const drivers::Surface s = Filled(20, 20, 0xFF0000);
  driver_->Present(w, s);
  EXPECT_TRUE(WaitFor([&] {
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), 15, 15, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image ? XGetPixel(image, 0, 0) : 0;
    if (image) XDestroyImage(image);
    if (!events_.Only(Report::kExposed).empty()) {
      events_.reports.clear();
      driver_->Present(w, s);
    }
    return pixel == red_pixel;
  }));
}

INSTANTIATE_TEST_SUITE_P(Depths, DepthTest,
                         ::testing::Values(std::make_tuple("320x240x24", 32, true, 0xFF0000ul),
                                           std::make_tuple("320x240x16", 16, true, 0xF800ul),
                                           std::make_tuple("320x240x8", 8, false, 0ul)),
                         [](const auto& info) { return "Screen" + std::string(std::get<0>(info.param)); });

}  // namespace
}  // namespace vek::testing
