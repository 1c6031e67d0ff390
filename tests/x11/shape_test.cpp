// shape_test.cpp: a window shows exactly what it drew, and the desktop everywhere else.
#include "driver_fixture.h"

#include <X11/extensions/shape.h>

#include <cmath>

namespace vek::testing {
namespace {

using ShapeTest = DriverTest;

// A surface whose drawn pixels are those where `drawn(x, y)` holds, coloured by `colour`.
template <class Drawn, class Colour>
drivers::Surface Paint(int width, int height, Drawn drawn, Colour colour) {
  drivers::Surface s;
  s.Resize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (drawn(x, y)) s.MarkDrawn(i);
      s.pixels[i] = colour(x, y);
    }
  }
  return s;
}

// The surface's drawn set, a byte per pixel as ShapeOf gives the window's shape.
std::vector<std::uint8_t> DrawnSet(const drivers::Surface& s) {
  std::vector<std::uint8_t> set(s.pixels.size());
  for (std::size_t i = 0; i < set.size(); ++i) set[i] = s.Drawn(i) ? 1 : 0;
  return set;
}

std::uint32_t Gradient(int x, int y) {
  return static_cast<std::uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | 0x40);
}

// Before anything is drawn the shape is empty; after each present it is exactly the drawn
// set, for sets with holes, single pixels, repeated rows, and pictures at 1024 x 768 up to one
// whose runs take many requests.
TEST_F(ShapeTest, ShapeIsTheDrawnPixels) {
  struct Case {
    const char* name;
    int width, height;
    bool (*drawn)(int x, int y);
  };
  const Case cases[] = {
      {"nothing", 40, 30, [](int, int) { return false; }},
      {"everything", 40, 30, [](int, int) { return true; }},
      {"one pixel", 40, 30, [](int x, int y) { return x == 39 && y == 0; }},
      {"ring", 120, 90,
       [](int x, int y) {
         const double r = std::hypot(x - 60, y - 45);
         return r > 20 && r < 40;
       }},
      {"checkerboard", 64, 48, [](int x, int y) { return (x + y) % 2 == 0; }},
      {"the first and last pixel of every word of the set", 130, 20,
       [](int x, int y) { return (y * 130 + x) % 64 == 0 || (y * 130 + x) % 64 == 63; }},
      {"bands of equal rows", 100, 80, [](int x, int y) { return (y / 10) % 2 == 0 ? x < 50 : x >= 30; }},
      {"checkerboard at 1024 x 768", 1024, 768, [](int x, int y) { return (x + y) % 2 == 0; }},
      {"large with a frame", 1024, 768,
       [](int x, int y) { return x < 8 || y < 8 || x >= 1016 || y >= 760 || (x / 32 + y / 32) % 3 == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const drivers::WindowId w = ShowWindow({0, 0, c.width, c.height});
    EXPECT_EQ(ShapeOf(w, c.width, c.height), std::vector<std::uint8_t>(c.width * c.height, 0));
    const drivers::Surface s = Paint(c.width, c.height, c.drawn, Gradient);
    driver_->Present(w, s.View());
    EXPECT_TRUE(WaitFor([&] { return ShapeOf(w, c.width, c.height) == DrawnSet(s); }));
    driver_->DestroyWindow(w);
  }
}

// A later present with another drawn set replaces the shape; one with the same set keeps it.
TEST_F(ShapeTest, ShapeFollowsTheDrawnSet) {
  const drivers::WindowId w = ShowWindow({10, 10, 60, 60});
  const drivers::Surface left = Paint(
      50, 50, [](int x, int) { return x < 25; }, Gradient);
  const drivers::Surface bottom = Paint(
      50, 50, [](int, int y) { return y >= 40; }, Gradient);
  driver_->Present(w, left.View());
  EXPECT_TRUE(WaitFor([&] { return ShapeOf(w, 50, 50) == DrawnSet(left); }));
  driver_->Present(w, bottom.View());
  EXPECT_TRUE(WaitFor([&] { return ShapeOf(w, 50, 50) == DrawnSet(bottom); }));
  driver_->Present(w, bottom.View());
  EXPECT_EQ(ShapeOf(w, 50, 50), DrawnSet(bottom));
}

// On screen the desktop shows wherever the window drew nothing, and the window's colours,
// exactly, wherever it drew.
TEST_F(ShapeTest, ScreenShowsDrawnColoursOverTheDesktop) {
  constexpr std::uint32_t kDesktop = 0x3366CC;
  SetDesktopColour(kDesktop);
  const RECT bounds{200, 150, 360, 270};
  const int width = 160, height = 120;
  const drivers::WindowId w = ShowWindow(bounds);
  const auto drawn = [](int x, int y) { return std::hypot(x - 80, y - 60) < 50 && (x / 10) % 3 != 1; };
  const auto colour = [](int x, int y) {
    return static_cast<std::uint32_t>(x * 255 / 159) << 16 | static_cast<std::uint32_t>(y * 2) << 8 | 0x0F;
  };
  const drivers::Surface s = Paint(width, height, drawn, colour);
  std::vector<std::uint32_t> expected(s.pixels.size());
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = s.Drawn(i) ? s.pixels[i] : kDesktop;

  // The driver repaints on request, as the layer does on Exposed.
  driver_->Present(w, s.View());
  EXPECT_TRUE(WaitFor([&] {
    if (!events_.Only(Report::kExposed).empty()) {
      events_.reports.clear();
      driver_->Present(w, s.View());
    }
    return Screenshot(bounds) == expected;
  }));
  EXPECT_EQ(Screenshot({bounds.left - 10, bounds.top, bounds.left, bounds.bottom}),
            std::vector<std::uint32_t>(10 * height, kDesktop));
}

}  // namespace
}  // namespace vek::testing
