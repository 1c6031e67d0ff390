// screen_test.cpp: what the screen shows while the popup is up, from a screenshot of the root.
#include "vek_fixture.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <sstream>

#include "media.h"

namespace vek::testing {
namespace {

// At 24 bits, and at 8 through the colormap (the picture's palette realized there).
class ScreenTest : public VekTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string Screen() const override { return GetParam(); }
};

constexpr std::uint32_t kDesktop = 0x336699;

// Where the picture is pure white the desktop shows; everywhere else the picture's own
// colours, near-white and black included: bands of colour, a fine checkerboard against
// white, and a white hole in the middle.
TEST_P(ScreenTest, DesktopShowsWhereThePictureIsWhite) {
  const std::vector<Rgb> palette = {kWhite,          {200, 30, 40}, {0, 120, 60},
                                    {254, 255, 255}, {0, 0, 0},     {255, 255, 254}};
  constexpr int kWidth = 161, kHeight = 97;
  const auto index = [](int x, int y) {
    if (y < 8) return (x + y) % 2 ? 1 : 0;                // checkerboard
    if (x > 60 && x < 100 && y > 30 && y < 70) return 0;  // the hole
    return ((x / 16) + (y / 16)) % 6;                     // bands, white among them
  };
  WriteBitmap(folder_.path() / "picture.bmp", kWidth, kHeight, palette, index);
  WriteSound(folder_.path() / "tune.wav", 3000);
  MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");
  SetWorkAreas({}, 0);
  SetDesktopColour(kDesktop);

  StartVek();
  const std::optional<Window> popup = WaitForPopup();
  ASSERT_TRUE(popup) << "no popup was shown";
  const RECT bounds = GeometryOf(*popup);
  ASSERT_EQ(bounds.right - bounds.left, kWidth);
  ASSERT_EQ(bounds.bottom - bounds.top, kHeight);
  // One pixel of desktop around the popup belongs to the picture's surroundings.
  const RECT area{bounds.left - 1, bounds.top - 1, bounds.right + 1, bounds.bottom + 1};
  std::vector<std::uint32_t> expected;
  for (int y = -1; y <= kHeight; ++y) {
    for (int x = -1; x <= kWidth; ++x) {
      const bool inside = x >= 0 && y >= 0 && x < kWidth && y < kHeight;
      const Rgb colour = inside ? palette[index(x, y)] : kWhite;
      expected.push_back(colour == kWhite ? kDesktop : colour.Pixel());
    }
  }
  std::vector<std::uint32_t> shot;
  // The popup paints after it is mapped: look until the picture is all there.
  EXPECT_TRUE(WaitFor([&] { return (shot = Screenshot(area)) == expected; }));
  if (shot.size() == expected.size()) {
    const auto wrong = std::mismatch(shot.begin(), shot.end(), expected.begin());
    if (wrong.first != shot.end()) {
      const auto at = wrong.first - shot.begin();
      const int width = kWidth + 2;
      ADD_FAILURE() << std::count_if(shot.begin(), shot.end(),
                                     [&, i = 0](std::uint32_t p) mutable { return p != expected[i++]; })
                    << " pixels differ; the first at picture (" << at % width - 1 << ", " << at / width - 1
                    << "): 0x" << std::hex << *wrong.first << " instead of 0x" << *wrong.second;
    }
  }
  EXPECT_EQ(WaitForVek().exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenTest, ::testing::Values("1024x768x24", "1024x768x8"),
                         [](const auto& test) { return "Screen" + std::string(test.param); });

}  // namespace
}  // namespace vek::testing
