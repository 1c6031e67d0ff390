// pixels_test.cpp: reading a bitmap as RGB and drawing RGB pixels onto surface and memory
// contexts: clipped to the context, transparent pixels left alone, drawn pixels marked.
#include <gtest/gtest.h>

#include "bmp_builder.h"
#include "gdi/pixels.h"
#include "gdi/surface_dc.h"
#include "gdi/testing.h"
#include "screen.h"

namespace vek::testing {
namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// A 2 × 2 picture: red, green / blue, and a transparent fourth pixel.
const Picture kPicture{2, 2, {kRed, kGreen, kBlue, kRed}};
const std::vector<std::uint8_t> kTransparent = {0, 0, 0, 1};

}  // namespace

// On a surface the context's origin and extent place and clip the drawing; only what was
// drawn is marked, and transparent pixels stay undrawn.
TEST(GdiPixels, DrawOntoASurfaceClipped) {
  vek::drivers::Surface surface;
  surface.Resize(6, 5);
  HDC dc = vek::gdi::CreateSurfaceDC(nullptr, &surface, POINT{1, 1}, SIZE{3, 3});
  ASSERT_NE(dc, nullptr);
  // At (-1, -1): only the bottom-right pixel lands, and it is the transparent one.
  EXPECT_TRUE(DrawPixels(dc, -1, -1, kPicture, &kTransparent));
  // At (2, 2): only the top-left pixel lies inside the 3 × 3 extent.
  EXPECT_TRUE(DrawPixels(dc, 2, 2, kPicture, &kTransparent));
  EXPECT_TRUE(DrawPixels(dc, 0, 0, kPicture, &kTransparent));
  const std::vector<std::uint8_t> short_mask(3, 0);
  EXPECT_FALSE(DrawPixels(dc, 0, 0, kPicture, &short_mask)) << "a mask of the wrong size";
  EXPECT_TRUE(vek::gdi::ReleaseSurfaceDC(dc));
  EXPECT_FALSE(vek::gdi::ReleaseSurfaceDC(dc));
  EXPECT_FALSE(DrawPixels(dc, 0, 0, kPicture, nullptr)) << "a released context";

  auto at = [&](int x, int y) { return surface.Drawn(y * 6 + x) ? surface.pixels[y * 6 + x] : 0xDEAD; };
  const std::uint32_t expected[5][6] = {
      {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD}, {0xDEAD, kRed, kGreen, 0xDEAD, 0xDEAD, 0xDEAD},
      {0xDEAD, kBlue, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD},  {0xDEAD, 0xDEAD, 0xDEAD, kRed, 0xDEAD, 0xDEAD},
      {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD},
  };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(at(x, y), expected[y][x]) << x << "," << y;
}

// Rows that start and end inside words of the drawn set, with holes, long runs or none, and
// solid fills: exactly the pixels drawn are marked, with their colours, and nothing beside them.
TEST(GdiPixels, DrawnSetAcrossWords) {
  constexpr int kWidth = 160, kHeight = 5, kLeft = 5, kTop = 1;
  constexpr std::uint32_t kFillColor = 0x123456;
  enum class Draw { kMasked, kUnmasked, kFill };
  const struct {
    const char* name;
    Draw draw;
    bool (*hole)(int i);  // masked drawings: whether pixel i of the picture is transparent
  } cases[] = {
      {"short runs", Draw::kMasked, [](int i) { return i % 7 == 3 || i % 64 == 58; }},
      {"long runs and a hole at a word's end", Draw::kMasked,
       [](int i) { return i % 150 == 58 || i % 41 == 40; }},
      {"all transparent", Draw::kMasked, [](int) { return true; }},
      {"no mask", Draw::kUnmasked, [](int) { return false; }},
      {"solid fill", Draw::kFill, [](int) { return false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture{150, 3, {}};
    std::vector<std::uint8_t> transparent;
    for (int i = 0; i < picture.width * picture.height; ++i) {
      picture.pixels.push_back(c.draw == Draw::kFill ? kFillColor
                                                     : static_cast<std::uint32_t>(i) * 0x010203u & 0xFFFFFF);
      transparent.push_back(c.draw == Draw::kMasked && c.hole(i) ? 1 : 0);
    }
    vek::drivers::Surface surface;
    surface.Resize(kWidth, kHeight);
    HDC dc = vek::gdi::CreateSurfaceDC(nullptr, &surface, POINT{0, 0}, SIZE{kWidth, kHeight});
    ASSERT_NE(dc, nullptr);
    if (c.draw == Draw::kFill) {
      EXPECT_TRUE(vek::gdi::FillSolid(dc, RECT{kLeft, kTop, kLeft + picture.width, kTop + picture.height},
                                      RGB(0x12, 0x34, 0x56)));
    } else {
      EXPECT_TRUE(DrawPixels(dc, kLeft, kTop, picture, c.draw == Draw::kMasked ? &transparent : nullptr));
    }
    EXPECT_TRUE(vek::gdi::ReleaseSurfaceDC(dc));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int px = x - kLeft, py = y - kTop;
        const bool inside = px >= 0 && py >= 0 && px < picture.width && py < picture.height;
        const std::size_t from = inside ? static_cast<std::size_t>(py * picture.width + px) : 0;
        const bool drawn = inside && transparent[from] == 0;
        const std::size_t at = static_cast<std::size_t>(y * kWidth + x);
        if (surface.Drawn(at) != drawn || (drawn && surface.pixels[at] != picture.pixels[from])) {
          if (wrong++ == 0) ADD_FAILURE() << "first difference at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Into a memory context's palettized bitmap the pixels go as the nearest table colour, and
// reading the bitmap back gives RGB whatever its depth.
TEST(GdiPixels, DrawIntoAPalettizedBitmap) {
  UseDisplayDepth(32);
  HBITMAP picture = LoadBmp(Plain(4, 3, 2, {{0, 0, 0, 0}, {0, 0, 250, 0}, {0, 240, 0, 0}}));
  ASSERT_NE(picture, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, picture);
  EXPECT_TRUE(DrawPixels(dc, 1, 0, kPicture, nullptr));
  EXPECT_TRUE(vek::gdi::FillSolid(dc, RECT{0, 1, 1, 5}, RGB(0, 255, 0)));
  SelectObject(dc, previous);
  DeleteDC(dc);

  const auto read = ReadBitmapPixels(picture);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->width, 3);
  EXPECT_EQ(read->pixels,
            (std::vector<std::uint32_t>{0x000000, 0xFA0000, 0x00F000, 0x00F000, 0x000000, 0xFA0000}))
      << "blue (0,0,255) has no entry and comes out as the nearest, black";
  DeleteObject(picture);
  EXPECT_FALSE(ReadBitmapPixels(picture).has_value());
}

}  // namespace vek::testing
