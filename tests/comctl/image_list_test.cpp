// Image lists: the mask taken from bitmaps of every depth, drawing with and without it,
// clipping, removing, and handles that are not (or no longer) image lists.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "comctl/testing.h"
#include "gdi/bmp_builder.h"
#include "gdi/bmp_file.h"
#include "gdi/objects.h"
#include "gdi/pixels.h"
#include "gdi/testing.h"

namespace vek::testing {
namespace {

constexpr std::uint32_t kGreen = 0x00FF00;  // what a target holds before drawing
constexpr std::uint32_t kWhite = 0xFFFFFF;

HBITMAP AddBitmap(vek::gdi::Dib dib) {
  auto bitmap = std::make_unique<vek::gdi::Bitmap>();
  bitmap->dib = std::move(dib);
  bitmap->dib_section = true;
  return vek::ToHandle<HBITMAP>(vek::gdi::Bitmaps().Add(std::move(bitmap)));
}

// A bitmap as LoadImageA would make it from the file the layout describes.
HBITMAP Picture(const BmpSpec& layout) {
  auto dib = vek::gdi::ParseBitmapFile(BuildBmp(layout));
  EXPECT_TRUE(dib);
  return dib ? AddBitmap(std::move(*dib)) : nullptr;
}

// A 24-bit bitmap selected into a memory context, every pixel green.
struct Target {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;

  Target(int width, int height) {
    auto dib = vek::gdi::MakeDib(width, height, 24);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) dib->SetPixel(x, y, kGreen);
    }
    bitmap = AddBitmap(std::move(*dib));
    previous = SelectObject(dc, bitmap);
  }
  ~Target() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  std::vector<std::uint32_t> Pixels() const { return ReadBitmapPixels(bitmap)->pixels; }
};

RGBQUAD Quad(std::uint32_t rgb) {
  return {static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

// A 4 × 2 picture: white, near-white, red, black over blue, white, white, near-white.
BmpSpec FourByTwo(int bits) {
  BmpSpec layout;
  layout.bits = bits;
  layout.width = 4;
  layout.height = 2;
  if (bits == 1) {
    layout.colors = {Quad(0x000000), Quad(kWhite)};
    layout.indexes = {1, 0, 1, 0, 0, 1, 1, 0};
  } else {
    layout.colors = {Quad(kWhite), Quad(0xFEFFFF), Quad(0xFF0000), Quad(0x000000), Quad(0x0000FF)};
    layout.indexes = {0, 1, 2, 3, 4, 0, 0, 1};
  }
  return layout;
}

class ImageLists : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(LiveImageLists(), live_); }
  std::size_t live_ = LiveImageLists();
};

// A list needs a positive size and a size no bitmap exceeds; Destroy frees it once.
TEST_F(ImageLists, CreateAndDestroy) {
  const struct { int cx, cy; } refused[] = {{0, 0}, {0, 10}, {10, 0}, {-1, 5}, {5, -1}, {1 << 16, 1 << 16}};
  for (const auto& r : refused) EXPECT_EQ(ImageList_Create(r.cx, r.cy, ILC_MASK, 1, 0), nullptr);

  HIMAGELIST list = ImageList_Create(16, 8, ILC_COLOR24 | ILC_MASK, 1, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(LiveImageLists(), live_ + 1);
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(list));
}

// The mask marks exactly the pixels whose colour, as the bitmap holds it, is the mask
// colour: near-white stays, and palettized bitmaps match through their table, at every depth.
TEST_F(ImageLists, MaskByDepth) {
  const struct {
    int bits;
    COLORREF mask;
  } cases[] = {{1, RGB(255, 255, 255)},  {4, RGB(255, 255, 255)}, {8, RGB(255, 255, 255)},
               {8, RGB(255, 0, 0)},      {16, RGB(0, 0, 0)},      {24, RGB(255, 255, 255)},
               {32, RGB(255, 255, 255)}, {24, CLR_DEFAULT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, mask " << std::hex << c.mask);
    HBITMAP bitmap = Picture(FourByTwo(c.bits));
    const auto source = ReadBitmapPixels(bitmap)->pixels;
    const std::uint32_t mask_rgb =
        c.mask == CLR_DEFAULT ? source[0]
                              : (GetRValue(c.mask) << 16 | GetGValue(c.mask) << 8 | GetBValue(c.mask));
    HIMAGELIST list = ImageList_Create(4, 2, ILC_COLOR8 | ILC_MASK, 1, 0);
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, c.mask), 0);
    Target target(4, 2);
    EXPECT_TRUE(ImageList_Draw(list, 0, target.dc, 0, 0, ILD_TRANSPARENT));
    const auto shown = target.Pixels();
    int masked = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
      const bool transparent = source[i] == mask_rgb;
      masked += transparent;
      EXPECT_EQ(shown[i], transparent ? kGreen : source[i]) << "pixel " << i;
    }
    EXPECT_GT(masked, 0);
    EXPECT_LT(masked, 8);
    ImageList_Destroy(list);
    DeleteObject(bitmap);
  }
}

// In long rows the mask colour is found wherever it lies, alone or in a run, and pixels that
// share one or two of its bytes, in their places or a byte off, are not masked.
TEST_F(ImageLists, MaskOfLongRows) {
  constexpr int kWidth = 37, kHeight = 3;
  for (const std::uint32_t key : {kWhite, 0x123456u, 0x000000u}) {
    SCOPED_TRACE(::testing::Message() << "mask " << std::hex << key);
    BmpSpec layout;
    layout.bits = 24;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.colors = {Quad(key),
                     Quad(key ^ 0x000001),
                     Quad(key ^ 0x000100),
                     Quad(key ^ 0x010000),
                     Quad((key >> 8 | key << 16) & 0xFFFFFF),
                     Quad(key ^ 0x808080)};
    // The mask colour every 13th pixel, the near ones every 11th, between them a colour that
    // shares no byte with it.
    for (int i = 0; i < kWidth * kHeight; ++i)
      layout.indexes.push_back(i % 13 == 4 ? 0 : i % 11 == 7 ? 1 + i / 11 % 4 : 5);
    layout.indexes[kWidth - 1] = 0;                       // the last pixel of a row
    std::fill_n(layout.indexes.begin() + kWidth, 33, 0);  // a second row mostly the mask colour
    HBITMAP bitmap = Picture(layout);
    const auto source = ReadBitmapPixels(bitmap)->pixels;
    HIMAGELIST list = ImageList_Create(kWidth, kHeight, ILC_COLOR24 | ILC_MASK, 1, 0);
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, RGB(key >> 16, (key >> 8) & 0xFF, key & 0xFF)), 0);
    Target target(kWidth, kHeight);
    EXPECT_TRUE(ImageList_Draw(list, 0, target.dc, 0, 0, ILD_TRANSPARENT));
    const auto shown = target.Pixels();
    for (std::size_t i = 0; i < source.size(); ++i) {
      EXPECT_EQ(shown[i], source[i] == key ? kGreen : source[i]) << "pixel " << i;
    }
    ImageList_Destroy(list);
    DeleteObject(bitmap);
  }
}

// ILD_TRANSPARENT leaves masked pixels; ILD_NORMAL does too unless the list has a
// background colour, which it then fills them with; a list without mask draws every pixel.
TEST_F(ImageLists, DrawStyles) {
  HBITMAP bitmap = Picture(FourByTwo(24));
  constexpr std::uint32_t kBlue = 0x0000FF;
  const std::vector<std::uint32_t> source = ReadBitmapPixels(bitmap)->pixels;
  auto with = [&](std::uint32_t fill) {
    auto out = source;
    for (auto& p : out)
      if (p == kWhite) p = fill;
    return out;
  };
  const struct {
    const char* what;
    UINT flags;
    COLORREF background;
    UINT style;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {"transparent", ILC_MASK, CLR_NONE, ILD_TRANSPARENT, with(kGreen)},
      {"normal, no background", ILC_MASK, CLR_NONE, ILD_NORMAL, with(kGreen)},
      {"normal over a background", ILC_MASK, RGB(0, 0, 255), ILD_NORMAL, with(kBlue)},
      {"transparent over a background", ILC_MASK, RGB(0, 0, 255), ILD_TRANSPARENT, with(kGreen)},
      {"no mask", ILC_COLOR24, CLR_NONE, ILD_TRANSPARENT, source},
  };
  for (const auto& c : cases) {
    HIMAGELIST list = ImageList_Create(4, 2, c.flags, 1, 0);
    ImageList_SetBkColor(list, c.background);
    ImageList_AddMasked(list, bitmap, RGB(255, 255, 255));
    Target target(4, 2);
    EXPECT_TRUE(ImageList_Draw(list, 0, target.dc, 0, 0, c.style)) << c.what;
    EXPECT_EQ(target.Pixels(), c.expected) << c.what;
    ImageList_Destroy(list);
  }
  DeleteObject(bitmap);
}

// Drawn at any position, the image is clipped to the context: the part inside lands at
// its place and nothing else changes.
TEST_F(ImageLists, Clipping) {
  HBITMAP bitmap = Picture(FourByTwo(24));
  const auto source = ReadBitmapPixels(bitmap)->pixels;
  HIMAGELIST list = ImageList_Create(4, 2, ILC_COLOR24, 1, 0);
  ImageList_AddMasked(list, bitmap, CLR_NONE);
  constexpr int kW = 5, kH = 3;
  const struct {
    int x, y;
  } places[] = {{0, 0},
                {-2, -1},
                {3, 2},
                {-4, 0},
                {5, 0},
                {0, -2},
                {INT32_MAX, INT32_MAX},
                {INT32_MIN, INT32_MIN},
                {INT32_MAX - 1, 0}};
  for (const auto& p : places) {
    Target target(kW, kH);
    ImageList_Draw(list, 0, target.dc, p.x, p.y, ILD_NORMAL);
    const auto shown = target.Pixels();
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const std::int64_t ix = std::int64_t{x} - p.x, iy = std::int64_t{y} - p.y;
        const bool inside = ix >= 0 && ix < 4 && iy >= 0 && iy < 2;
        EXPECT_EQ(shown[y * kW + x], inside ? source[iy * 4 + ix] : kGreen)
            << "at " << p.x << "," << p.y << " pixel " << x << "," << y;
      }
    }
  }
  ImageList_Destroy(list);
  DeleteObject(bitmap);
}

// A bitmap as wide as several images adds them all; Remove takes one out (the later ones
// move down) or, with -1, every one; indexes past the end fail.
TEST_F(ImageLists, AddAndRemove) {
  BmpSpec strip;
  strip.bits = 24;
  strip.width = 6;
  strip.height = 1;
  strip.colors = {Quad(0xFF0000), Quad(0x00FF00), Quad(0x0000FF)};
  strip.indexes = {0, 0, 1, 1, 2, 2};
  HBITMAP bitmap = Picture(strip);
  HIMAGELIST list = ImageList_Create(2, 1, ILC_COLOR24 | ILC_MASK, 1, 0);
  EXPECT_EQ(ImageList_AddMasked(list, bitmap, CLR_NONE), 0);
  EXPECT_EQ(ImageList_AddMasked(list, bitmap, CLR_NONE), 3);
  EXPECT_EQ(ImageList_GetImageCount(list), 6);

  EXPECT_TRUE(ImageList_Remove(list, 1));  // the green one of the first strip
  EXPECT_EQ(ImageList_GetImageCount(list), 5);
  Target target(2, 1);
  ImageList_Draw(list, 1, target.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(target.Pixels(), (std::vector<std::uint32_t>{0x0000FF, 0x0000FF}));

  EXPECT_FALSE(ImageList_Remove(list, 5));
  EXPECT_FALSE(ImageList_Remove(list, -2));
  EXPECT_TRUE(ImageList_Remove(list, -1));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_TRUE(ImageList_Remove(list, -1));  // an empty list stays empty
  EXPECT_FALSE(ImageList_Remove(list, 0));
  EXPECT_FALSE(ImageList_Draw(list, 0, target.dc, 0, 0, ILD_NORMAL));

  // A bitmap narrower than one image, or none, adds nothing.
  HIMAGELIST wide = ImageList_Create(7, 1, ILC_COLOR24 | ILC_MASK, 1, 0);
  EXPECT_EQ(ImageList_AddMasked(wide, bitmap, CLR_NONE), -1);
  EXPECT_EQ(ImageList_AddMasked(wide, nullptr, CLR_NONE), -1);
  EXPECT_EQ(ImageList_GetImageCount(wide), 0);
  ImageList_Destroy(wide);
  ImageList_Destroy(list);
  DeleteObject(bitmap);
}

// A destroyed list, a made-up handle and a handle of another kind fail every call and
// change nothing.
TEST_F(ImageLists, StaleAndBogusHandles) {
  HBITMAP bitmap = Picture(FourByTwo(24));
  HIMAGELIST destroyed = ImageList_Create(4, 2, ILC_MASK, 1, 0);
  ImageList_AddMasked(destroyed, bitmap, RGB(255, 255, 255));
  ImageList_Destroy(destroyed);
  Target target(4, 2);
  const HIMAGELIST handles[] = {destroyed, nullptr, reinterpret_cast<HIMAGELIST>(0x1234),
                                reinterpret_cast<HIMAGELIST>(bitmap),
                                reinterpret_cast<HIMAGELIST>(target.dc)};
  for (HIMAGELIST h : handles) {
    EXPECT_EQ(ImageList_AddMasked(h, bitmap, RGB(255, 255, 255)), -1);
    EXPECT_FALSE(ImageList_Draw(h, 0, target.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_FALSE(ImageList_Remove(h, -1));
    EXPECT_EQ(ImageList_GetImageCount(h), 0);
    EXPECT_EQ(ImageList_SetBkColor(h, 0), CLR_NONE);
    EXPECT_FALSE(ImageList_Destroy(h));
  }
  EXPECT_EQ(target.Pixels(), std::vector<std::uint32_t>(8, kGreen));

  // A live list drawn onto a dead context fails too.
  HIMAGELIST list = ImageList_Create(4, 2, ILC_MASK, 1, 0);
  ImageList_AddMasked(list, bitmap, RGB(255, 255, 255));
  HDC dead = CreateCompatibleDC(nullptr);
  DeleteDC(dead);
  EXPECT_FALSE(ImageList_Draw(list, 0, dead, 0, 0, ILD_TRANSPARENT));
  ImageList_Destroy(list);
  DeleteObject(bitmap);
}

}  // namespace
}  // namespace vek::testing
