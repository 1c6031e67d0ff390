// everyday_files_test.cpp: bitmap files as ImageMagick writes them, made at test time:
// run-length pictures of odd widths, the 40-byte and the V4 and V5 headers, every depth,
// with and without alpha, and the variants its bmp defines choose (but for 4-4-4-4, which
// ImageMagick reads without filling the low bits, so that its white is 0xF0F0F0; the layer
// keeps 4-bit white white). Each is loaded, drawn
// as the popup draws it (an image list masked on white) and compared pixel by pixel with
// ImageMagick's own decoding of the same file.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/surface_dc.h"

namespace vek::testing {
namespace {

struct TempDir {
  TempDir() {
    char name[] = "/tmp/vek-everyday-XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;  // empty when it could not be made
};

bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Case {
  const char* name;
  const char* size;     // of the source picture
  const char* options;  // to convert, between the source and the output
  const char* format;   // output prefix: BMP3:, BMP2: or BMP:
};

}  // namespace

// Whatever ImageMagick writes, the layer shows the colours ImageMagick reads from the same
// file, and leaves the pure white pixels undrawn.
TEST(EverydayFiles, ImageMagickPicturesShowAsItReadsThem) {
  if (!Shell("command -v convert >/dev/null")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const Case cases[] = {
      // Palettized pictures come out run-length encoded, each row's padding included.
      {"RLE8, 40-byte header, width 67", "67x45", "-colors 60", "BMP3:"},
      {"RLE8, V5 header, width 33", "33x20", "-colors 200", "BMP:"},
      {"RLE8, width 1", "1x9", "-colors 5", "BMP3:"},
      {"RLE8, width 255", "255x4", "-colors 100", "BMP:"},
      {"8-bit, uncompressed", "65x21", "-colors 60 -compress none", "BMP:"},
      {"4-bit", "37x19", "-colors 14", "BMP:"},
      {"4-bit, 40-byte header", "37x19", "-colors 14", "BMP3:"},
      {"1-bit", "67x45", "-type bilevel", "BMP:"},
      {"1-bit palette", "13x7", "-colors 2 -type palette", "BMP3:"},
      {"core header, 8-bit", "30x17", "-colors 50", "BMP2:"},
      {"core header, 24-bit", "30x17", "", "BMP2:"},
      {"24-bit, V5", "67x45", "", "BMP:"},
      {"24-bit, 40-byte header", "67x45", "", "BMP3:"},
      {"24-bit, V4", "67x45", "-define bmp:format=bmp4", "BMP:"},
      {"32-bit with alpha, V5 bitfields", "67x45", "-alpha on -channel A -fx 0.5 +channel", "BMP:"},
      {"32-bit with alpha, V4", "67x45", "-alpha on -define bmp:format=bmp4", "BMP:"},
      {"32-bit with alpha, 40-byte header", "67x45", "-alpha on -define bmp3:alpha=true", "BMP3:"},
      {"16-bit 5-6-5", "67x45", "-define bmp:subtype=RGB565", "BMP:"},
      {"16-bit 5-5-5", "67x45", "-define bmp:subtype=RGB555", "BMP:"},
      {"16-bit 1-5-5-5 with alpha", "67x45", "-alpha on -define bmp:subtype=ARGB1555", "BMP:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A gradient with a white block and a white border line: white must stay undrawn.
    const std::string file = dir.path + "/picture.bmp", reference = dir.path + "/picture.rgb";
    ASSERT_TRUE(Shell(std::string("convert -size ") + c.size +
                      " gradient:red-blue -fill white -draw 'rectangle 2,1 9,3' " +
                      "-draw 'line 0,0 0,1000' " + c.options + " " + c.format + file));
    ASSERT_TRUE(Shell("convert " + file + " -depth 8 rgb:" + reference));
    const auto rgb = ReadAll(reference);

    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0,
                                                     LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr) << "refused";
    BITMAP record{};
    GetObjectA(bitmap, sizeof record, &record);
    const int w = record.bmWidth, h = record.bmHeight;
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w) * h * 3);
    HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR24 | ILC_MASK, 1, 0);
    ASSERT_EQ(ImageList_AddMasked(list, bitmap, RGB(255, 255, 255)), 0);
    vek::drivers::Surface surface;
    surface.Resize(w, h);
    HDC dc = vek::gdi::CreateSurfaceDC(nullptr, &surface, POINT{0, 0}, SIZE{w, h});
    EXPECT_TRUE(ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT));
    vek::gdi::ReleaseSurfaceDC(dc);
    ImageList_Destroy(list);
    DeleteObject(bitmap);

    int wrong = 0, white = 0;
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) {
      const std::uint32_t expected =
          std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
      if (expected == 0xFFFFFF) {
        ++white;
        wrong += surface.Drawn(i);
      } else {
        wrong += !surface.Drawn(i) || surface.pixels[i] != expected;
      }
      if (wrong == 1 && (expected == 0xFFFFFF ? surface.Drawn(i) : surface.pixels[i] != expected)) {
        ADD_FAILURE() << "first difference at " << i % w << "," << i / w << ": " << std::hex
                      << surface.pixels[i] << " drawn " << surface.Drawn(i) << ", expected " << expected;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(white, 0) << "the white parts are in the picture";
  }
}

}  // namespace vek::testing
