// objects_test.cpp: handles of bitmaps, palettes and contexts: what selecting, deleting and
// reading them does, and that stale or wrong-kind handles fail without harm.
#include <gtest/gtest.h>

#include "bmp_builder.h"
#include "gdi/objects.h"
#include "gdi/testing.h"
#include "screen.h"

namespace vek::testing {
namespace {

const std::vector<RGBQUAD> kTwo = {{0, 0, 0, 0}, {255, 255, 255, 0}};

HPALETTE TwoEntryPalette() {
  struct {
    WORD version;
    WORD count;
    PALETTEENTRY entries[2];
  } record = {0x0300, 2, {{1, 2, 3, 0}, {4, 5, 6, 0}}};
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&record));
}

}  // namespace

// A memory context starts with a 1×1 monochrome bitmap without a colour table and gives it
// back when a picture is selected; a picture sits in one context at a time and cannot be
// deleted while it is selected.
TEST(GdiObjects, MemoryContextSelection) {
  UseDisplayDepth(24);
  const auto bitmaps = LiveBitmaps();
  const auto contexts = LiveDCs();
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetDeviceCaps(first, BITSPIXEL), 24) << "a memory context has the display's depth";

  HBITMAP picture = LoadBmp(Plain(8, 3, 2, kTwo));
  ASSERT_NE(picture, nullptr);
  HGDIOBJ original = SelectObject(first, picture);
  BITMAP record{};
  ASSERT_EQ(GetObjectA(original, sizeof record, &record), static_cast<int>(sizeof record));
  EXPECT_EQ(record.bmWidth, 1);
  EXPECT_EQ(record.bmHeight, 1);
  EXPECT_EQ(record.bmBitsPixel, 1);
  EXPECT_EQ(BitmapSelectedInto(picture), first);

  EXPECT_EQ(SelectObject(second, picture), nullptr) << "already selected elsewhere";
  EXPECT_FALSE(DeleteObject(picture)) << "selected objects cannot be deleted";
  RGBQUAD table[256];
  EXPECT_EQ(GetDIBColorTable(first, 0, 256, table), 2u);
  EXPECT_EQ(GetDIBColorTable(second, 0, 256, table), 0u) << "the starting bitmap has no table";

  EXPECT_EQ(SelectObject(first, original), picture);
  EXPECT_EQ(BitmapSelectedInto(picture), nullptr);
  EXPECT_TRUE(DeleteObject(picture));
  EXPECT_TRUE(DeleteDC(second));
  EXPECT_TRUE(DeleteDC(first));
  EXPECT_EQ(LiveBitmaps(), bitmaps);
  EXPECT_EQ(LiveDCs(), contexts);
}

// Released handles and handles of another kind fail as they would on the platform, and
// never reach the object they once named.
TEST(GdiObjects, StaleAndWrongKindHandlesFail) {
  UseDisplayDepth(8);
  HDC dc = CreateCompatibleDC(nullptr);
  HPALETTE palette = TwoEntryPalette();
  HBITMAP picture = LoadBmp(Plain(24, 2, 2, kTwo));
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(DeleteDC(dc));
  ASSERT_TRUE(DeleteObject(palette));
  ASSERT_TRUE(DeleteObject(picture));

  BITMAP record{};
  RGBQUAD table[2];
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(DeleteObject(palette));
  EXPECT_FALSE(DeleteObject(picture));
  EXPECT_EQ(GetObjectA(picture, sizeof record, &record), 0);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0);
  EXPECT_EQ(GetDIBColorTable(dc, 0, 2, table), 0u);
  EXPECT_EQ(SelectPalette(dc, vek::gdi::StockPalette(), FALSE), nullptr);
  EXPECT_EQ(RealizePalette(dc), GDI_ERROR);
  EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
  EXPECT_EQ(CreateHalftonePalette(dc), nullptr);

  HDC live = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(live, picture), nullptr);
  EXPECT_EQ(SelectPalette(live, palette, FALSE), nullptr);
  EXPECT_FALSE(DeleteObject(live)) << "a context is not a GDI object";
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(vek::gdi::StockPalette()))) << "nor a palette a context";
  EXPECT_EQ(GetObjectA(reinterpret_cast<HANDLE>(live), sizeof record, &record), 0);
  EXPECT_TRUE(DeleteDC(live));
}

// A palette can be in several contexts at once but is not deleted while in any; deleting
// the context lets it go.
TEST(GdiObjects, PaletteSelectionAndDeletion) {
  UseDisplayDepth(8);
  const auto palettes = LivePalettes();
  const auto holding = DCsReleasedHoldingObjects();
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HPALETTE palette = TwoEntryPalette();
  HGDIOBJ stock = vek::gdi::StockPalette();
  EXPECT_EQ(SelectPalette(a, palette, FALSE), stock);
  EXPECT_EQ(SelectPalette(b, palette, TRUE), stock);
  EXPECT_EQ(PaletteSelections(palette), 2);
  EXPECT_FALSE(DeleteObject(palette));

  WORD count = 0;
  EXPECT_EQ(GetObjectA(palette, sizeof count, &count), 2);
  EXPECT_EQ(count, 2);

  EXPECT_EQ(SelectPalette(a, static_cast<HPALETTE>(stock), TRUE), palette);
  EXPECT_TRUE(DeleteDC(b));
  EXPECT_EQ(DCsReleasedHoldingObjects(), holding + 1) << "b still held the palette";
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_TRUE(DeleteObject(stock)) << "stock objects survive deletion";
  EXPECT_EQ(GetObjectA(stock, sizeof count, &count), 2);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(LivePalettes(), palettes);
}

}  // namespace vek::testing
