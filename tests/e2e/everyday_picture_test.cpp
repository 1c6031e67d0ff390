// everyday_picture_test.cpp: pictures as ImageMagick writes them, shown by the real vek on
// the X server and compared with ImageMagick's own decoding of the same file.
#include "vek_fixture.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "media.h"

namespace vek::testing {
namespace {

using EverydayPictureTest = VekTest;

constexpr std::uint32_t kDesktop = 0x336699;

bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// An odd-width run-length picture (every row runs past its end), a V5 picture with alpha,
// a 1-bit and a 16-bit one: each popup shows ImageMagick's colours where they are not pure
// white, and the desktop where they are.
TEST_F(EverydayPictureTest, ShownAsImageMagickReadsThem) {
  if (!Shell("command -v convert >/dev/null")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const struct {
    const char* name;
    const char* options;  // to convert
    const char* format;   // output prefix
  } cases[] = {
      {"RLE8, width 67", "-colors 60", "BMP3:"},
      {"V5 32-bit with alpha", "-alpha on -channel A -fx 0.5 +channel", "BMP:"},
      {"1-bit", "-type bilevel", "BMP:"},
      {"16-bit 5-6-5", "-define bmp:subtype=RGB565", "BMP:"},
  };
  const std::filesystem::path picture = folder_.path() / "picture.bmp",
                              reference = folder_.path() / "picture.rgb";
  WriteSound(folder_.path() / "tune.wav", 1500);
  MakeHive(picture, folder_.path() / "tune.wav");
  SetWorkAreas({}, 0);
  SetDesktopColour(kDesktop);
  int day = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kWidth = 67, kHeight = 45;
    ASSERT_TRUE(Shell("convert -size 67x45 gradient:red-blue -fill white -draw 'rectangle 20,10 40,30' " +
                      std::string(c.options) + " " + c.format + picture.string()));
    ASSERT_TRUE(Shell("convert " + picture.string() + " -depth 8 rgb:" + reference.string()));
    std::ifstream in(reference, std::ios::binary);
    const std::vector<std::uint8_t> rgb{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(rgb.size(), std::size_t{kWidth} * kHeight * 3);

    // A day later each time, so that the daily gate lets every run through.
    StartVek(Today(day++));
    const std::optional<Window> popup = WaitForPopup();
    ASSERT_TRUE(popup) << "no popup was shown";
    const RECT bounds = GeometryOf(*popup);
    ASSERT_EQ(bounds.right - bounds.left, kWidth);
    ASSERT_EQ(bounds.bottom - bounds.top, kHeight);
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      const std::uint32_t pixel = std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
      expected.push_back(pixel == 0xFFFFFF ? kDesktop : pixel);
    }
    std::vector<std::uint32_t> shot;
    // The popup paints after it is mapped: look until the picture is all there.
    EXPECT_TRUE(WaitFor([&] { return (shot = Screenshot(bounds)) == expected; }));
    EXPECT_EQ(WaitForVek().exit_code, 0);
  }
}

}  // namespace
}  // namespace vek::testing
