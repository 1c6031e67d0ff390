// palette_test.cpp: palettes: the halftone palette, and realization into the system palette
// by display depth, in the foreground and in the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gdi/objects.h"
#include "gdi/testing.h"
#include "screen.h"

namespace vek::testing {
namespace {

// A palette of the given colours, made through a LOGPALETTE as a program makes one.
HPALETTE MakePalette(const std::vector<PALETTEENTRY>& colors) {
  std::vector<std::uint8_t> record(sizeof(LOGPALETTE) + colors.size() * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(record.data());
  log->palVersion = 0x0300;
  log->palNumEntries = static_cast<WORD>(colors.size());
  for (std::size_t i = 0; i < colors.size(); ++i) log->palPalEntry[i] = colors[i];
  return CreatePalette(log);
}

// `count` colours that are none of the static ones: odd red, odd blue.
std::vector<PALETTEENTRY> FreshColors(int count, BYTE green) {
  std::vector<PALETTEENTRY> colors;
  for (int i = 0; i < count; ++i)
    colors.push_back(
        PALETTEENTRY{static_cast<BYTE>(2 * (i % 120) + 1), green, static_cast<BYTE>(2 * (i / 120) + 1), 0});
  return colors;
}

UINT Realize(HDC dc, HPALETTE palette, bool foreground) {
  SelectPalette(dc, palette, foreground ? FALSE : TRUE);
  return RealizePalette(dc);
}

std::vector<PALETTEENTRY> SystemColors(HDC dc) {
  std::vector<PALETTEENTRY> colors(256);
  colors.resize(GetSystemPaletteEntries(dc, 0, 256, colors.data()));
  return colors;
}

bool Same(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

}  // namespace

// Only a display of exactly 4 or 8 bits maps a palette: the first realization reports the
// entries it mapped, a second identical one nothing; every other depth maps nothing.
TEST(Palettes, RealizationByDepth) {
  const struct {
    int bits;
    bool maps;
  } cases[] = {{1, false}, {4, true}, {8, true}, {15, false}, {16, false}, {24, false}, {32, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    UseDisplayDepth(c.bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HPALETTE palette = MakePalette(FreshColors(16, 7));
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bits);
    EXPECT_EQ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0, c.maps);
    EXPECT_EQ(Realize(dc, palette, true), c.maps ? 16u : 0u);
    EXPECT_EQ(Realize(dc, palette, true), 0u);
    SelectPalette(dc, vek::gdi::StockPalette(), TRUE);
    DeleteDC(dc);
    DeleteObject(palette);
  }
}

// On 8 bits: 20 static colours and 236 free entries. A foreground realization takes free
// entries and may take over another palette's; a background one only uses what is free and
// otherwise maps to the nearest colour shown, changing nothing.
TEST(Palettes, ForegroundTakesOverBackgroundUsesWhatIsFree) {
  UseDisplayDepth(8);
  HDC dc = CreateCompatibleDC(nullptr);
  const auto statics = SystemColors(dc);
  ASSERT_EQ(statics.size(), 256u);
  EXPECT_TRUE(Same(statics[0], PALETTEENTRY{0, 0, 0, 0}));
  EXPECT_TRUE(Same(statics[255], PALETTEENTRY{255, 255, 255, 0}));

  const auto a_colors = FreshColors(236, 9);
  HPALETTE a = MakePalette(a_colors);
  HPALETTE b = MakePalette({PALETTEENTRY{2, 4, 6, 0}, PALETTEENTRY{255, 255, 255, 0}});
  EXPECT_EQ(Realize(dc, a, true), 236u);
  auto shown = SystemColors(dc);
  for (int i = 0; i < 236; ++i) EXPECT_TRUE(Same(shown[10 + i], a_colors[i])) << i;
  EXPECT_TRUE(Same(shown[255], statics[255])) << "static colours stay";
  EXPECT_EQ(Realize(dc, a, true), 0u) << "nothing changed";

  EXPECT_EQ(Realize(dc, b, false), 2u) << "mapped for the first time, to colours shown";
  EXPECT_EQ(SystemColors(dc).size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(Same(SystemColors(dc)[i], shown[i])) << i;

  EXPECT_EQ(Realize(dc, b, true), 1u) << "its new colour now has an entry of its own";
  shown = SystemColors(dc);
  EXPECT_TRUE(Same(shown[10], PALETTEENTRY{2, 4, 6, 0}));
  EXPECT_EQ(Realize(dc, a, false), 1u) << "only a's first colour lost its entry";
  EXPECT_TRUE(Same(SystemColors(dc)[10], PALETTEENTRY{2, 4, 6, 0})) << "a background one takes nothing";

  SelectPalette(dc, vek::gdi::StockPalette(), TRUE);
  DeleteDC(dc);
  DeleteObject(a);
  DeleteObject(b);
}

// The display is given the system palette as it stands when it is installed, and again
// after each realization that changes it (and only then), so that a palette display shows
// the colours the layer maps to.
TEST(Palettes, DisplayIsGivenTheSystemPalette) {
  ResetWindows();
  auto& screen = InstallMemoryScreen(vek::drivers::ScreenConfig{1024, 768, RECT{0, 0, 1024, 768}, 8});
  ResetSystemPalette();
  HDC dc = CreateCompatibleDC(nullptr);
  const auto given = [&] {
    const std::vector<PALETTEENTRY> colors = screen.Palette();
    const std::vector<PALETTEENTRY> system = SystemColors(dc);
    return colors.size() == system.size() &&
           std::equal(colors.begin(), colors.end(), system.begin(),
                      [](const auto& a, const auto& b) { return Same(a, b); });
  };
  EXPECT_TRUE(given()) << "on install";
  const auto colors = FreshColors(40, 11);
  HPALETTE palette = MakePalette(colors);
  const int before = screen.PaletteUpdates();
  EXPECT_EQ(Realize(dc, palette, true), 40u);
  EXPECT_EQ(screen.PaletteUpdates(), before + 1);
  EXPECT_TRUE(given()) << "after a realization that changed it";
  EXPECT_TRUE(Same(screen.Palette()[10], colors[0]));
  EXPECT_EQ(Realize(dc, palette, true), 0u);
  EXPECT_EQ(screen.PaletteUpdates(), before + 1) << "nothing changed, nothing given";
  SelectPalette(dc, vek::gdi::StockPalette(), TRUE);
  DeleteDC(dc);
  DeleteObject(palette);
}

// The halftone palette has 256 entries on every display, and none for a dead context.
TEST(Palettes, Halftone) {
  for (int bits : {8, 24}) {
    UseDisplayDepth(bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HPALETTE halftone = CreateHalftonePalette(dc);
    ASSERT_NE(halftone, nullptr);
    EXPECT_EQ(GetPaletteEntries(halftone, 0, 0, nullptr), 256u);
    DeleteObject(halftone);
    DeleteDC(dc);
  }
}

}  // namespace vek::testing
