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

// The colour the root shows at (x, y), 0x00RRGGBB, through the default visual: its masks
// on TrueColor, its colormap on a palette display.
std::uint32_t ColourAt(::Display* x, int px, int py) {
  XImage* image = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  const Visual* visual = DefaultVisual(x, DefaultScreen(x));
  if (visual->c_class != TrueColor) {
    XColor colour{};
    colour.pixel = pixel;
    XQueryColor(x, DefaultColormap(x, DefaultScreen(x)), &colour);
    return static_cast<std::uint32_t>((colour.red >> 8) << 16 | (colour.green >> 8) << 8 | colour.blue >> 8);
  }
  const auto level = [&](unsigned long mask) {
    const unsigned long top = mask >> __builtin_ctzl(mask);
    return static_cast<std::uint32_t>((((pixel & mask) >> __builtin_ctzl(mask)) * 255 + top / 2) / top);
  };
  return level(visual->red_mask) << 16 | level(visual->green_mask) << 8 | level(visual->blue_mask);
}

// The 256 colours of an 8-bit system palette: greys, and `colour` in the middle, where the
// entries that realizations change lie.
std::vector<PALETTEENTRY> PaletteWith(PALETTEENTRY colour) {
  std::vector<PALETTEENTRY> colors(256);
  for (int i = 0; i < 256; ++i)
    colors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  colors[100] = colour;
  return colors;
}

// Under a compositing manager (the owner of _NET_WM_CM_S0) windows have a 32-bit visual of
// alpha, and what is drawn on them is opaque; without one, the screen's default visual.
TEST_F(ScreenTest, DrawsOpaqueWithAlphaUnderACompositor) {
  struct Case {
    bool composited;      // a compositing manager runs when the driver opens
    int depth;            // of the driver's window
    std::uint32_t pixel;  // a drawn pixel of 0xC81E28, as the window holds it
  };
  const Atom selection = XInternAtom(x_, "_NET_WM_CM_S0", False);
  for (const Case& c : {Case{false, 24, 0x00C81E28u}, Case{true, 32, 0xFFC81E28u}}) {
    SCOPED_TRACE(c.composited ? "composited" : "not composited");
    const Window manager = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(x_, selection, c.composited ? manager : None, CurrentTime);
    XSync(x_, False);
    driver_ = OpenModule();  // it looks for a compositor as it opens
    ASSERT_TRUE(driver_);
    const drivers::WindowId w = ShowWindow({10, 10, 30, 30});
    XWindowAttributes attributes{};
    XGetWindowAttributes(x_, w, &attributes);
    EXPECT_EQ(attributes.depth, c.depth);
    driver_->Present(w, Filled(20, 20, 0xC81E28).View());
    std::uint32_t pixel = 0;
    EXPECT_TRUE(WaitFor([&] {
      XImage* image = XGetImage(x_, w, 5, 5, 1, 1, AllPlanes, ZPixmap);
      if (!image) return false;
      pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0));
      XDestroyImage(image);
      return pixel == c.pixel;
    })) << std::hex
        << "holds 0x" << pixel;
    driver_.reset();
    XDestroyWindow(x_, manager);
  }
}

// A screen of any depth: its bits per pixel as Windows counts them, and a drawn colour shows
// as the colour nearest it that the screen has; on a palette display, nearest in the system
// palette the layer gave, and a changed palette changes what a shown window shows.
class DepthTest : public DriverTest,
                  public ::testing::WithParamInterface<std::tuple<const char*, int, std::uint32_t>> {
 protected:
  std::string Screen() const override { return std::get<0>(GetParam()); }
};

TEST_P(DepthTest, DrawsAtEveryDepth) {
  const auto [screen, bits, shown] = GetParam();
  EXPECT_EQ(driver_->BitsPerPixel(), bits);
  driver_->SetPalette(PaletteWith({200, 30, 40, 0}));
  const RECT bounds{10, 10, 30, 30};
  const drivers::WindowId w = driver_->CreateWindow({bounds, kPopupStyle, kPopupExStyle});
  ASSERT_NE(w, 0u);
  driver_->ShowWindow(w, true);
  const drivers::Surface s = Filled(20, 20, 0xC81E28);
  driver_->Present(w, s.View());
  // The window is repainted on every exposure, as the layer does, until it has been exposed
  // (its shape's exposure) and shows the colour.
  bool exposed = false;
  EXPECT_TRUE(WaitFor([&] {
    if (!events_.Only(Report::kExposed).empty()) {
      events_.reports.clear();
      exposed = true;
      driver_->Present(w, s.View());
    }
    return exposed && ColourAt(x_, 15, 15) == shown;
  })) << std::hex
      << "shows 0x" << ColourAt(x_, 15, 15);
  if (bits == 8) {
    // No Present now: the colormap's cell itself changes.
    driver_->SetPalette(PaletteWith({10, 200, 90, 0}));
    EXPECT_TRUE(WaitFor([&] { return ColourAt(x_, 15, 15) == 0x0AC85Au; }))
        << std::hex << "shows 0x" << ColourAt(x_, 15, 15);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, DepthTest,
                         ::testing::Values(std::make_tuple("320x240x24", 32, 0xC81E28u),
                                           std::make_tuple("320x240x30", 32, 0xC81E28u),
                                           std::make_tuple("320x240x16", 16, 0xC51C29u),
                                           std::make_tuple("320x240x15", 16, 0xC52129u),
                                           std::make_tuple("320x240x8", 8, 0xC81E28u)),
                         [](const auto& test) { return "Screen" + std::string(std::get<0>(test.param)); });

}  // namespace
}  // namespace vek::testing
