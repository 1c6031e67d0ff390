// popup_palette_test.cpp: the popup's palette functions on windows of the layer: the
// palette built from pictures of every depth, realization by display depth with its
// repaint and its notice to the other windows, and the image-list colour depth. After every
// call no context is left, the picture is selected into nothing and nothing has leaked.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

#include "bmp_builder.h"
#include "gdi/testing.h"
#include "popup/palette.h"
#include "screen.h"
#include "user/window.h"

namespace vek::testing {
namespace {

// Palette-changed notices that reached the recording window: each one's wParam.
std::vector<WPARAM> notices;

LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PALETTECHANGED) notices.push_back(wparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

// A borderless popup and another top-level window on a display of `bits` per pixel.
struct Screen {
  explicit Screen(int bits) {
    UseDisplayDepth(bits);
    notices.clear();
    popup = CreateTestWindow(WS_POPUP, WS_EX_TOOLWINDOW, RECT{0, 0, 40, 30}, Recorder);
    other = CreateTestWindow(WS_POPUP, 0, RECT{100, 100, 140, 130}, Recorder);
    contexts = LiveDCs();
    holding = DCsReleasedHoldingObjects();
  }
  ~Screen() {
    DestroyWindow(popup);
    DestroyWindow(other);
  }
  // No context left and none released with something still selected.
  void ExpectAllReleased() const {
    EXPECT_EQ(LiveDCs(), contexts);
    EXPECT_EQ(DCsReleasedHoldingObjects(), holding);
  }
  bool Invalid() const { return vek::user::Lookup(popup)->invalid && vek::user::Lookup(popup)->erase; }
  void Validate() const { vek::user::Lookup(popup)->invalid = false; }

  HWND popup = nullptr;
  HWND other = nullptr;
  std::size_t contexts = 0;
  std::size_t holding = 0;
};

std::vector<RGBQUAD> Colors(int count) {
  std::vector<RGBQUAD> colors;
  for (int i = 0; i < count; ++i)
    colors.push_back(RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0});
  return colors;
}

}  // namespace

// A picture's colour table becomes the palette, as many entries as the table has, blue and
// red changing places and the reserved byte dropped; a picture without one (or none at all)
// gets the 256-entry halftone palette.
TEST(PopupPalette, BuiltFromThePictureOrHalftone) {
  const struct {
    const char* name;
    int bits;
    int colors;    // table entries written; 0 for none
    UINT entries;  // palette entries expected
  } cases[] = {
      {"8 bits, full table", 8, 256, 256},
      {"8 bits, 20 used", 8, 20, 20},
      {"4 bits", 4, 16, 16},
      {"1 bit", 1, 2, 2},
      {"16 bits", 16, 0, 256},
      {"24 bits", 24, 0, 256},
      {"32 bits", 32, 0, 256},
      {"no picture", 0, 0, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(8);
    const auto palettes = LivePalettes();
    std::vector<RGBQUAD> colors = Colors(c.colors ? c.colors : 1);
    if (c.colors) colors[1] = RGBQUAD{0x10, 0x20, 0x30, 0x40};
    HBITMAP picture = c.bits ? LoadBmp(Plain(c.bits, 4, 3, colors)) : nullptr;
    ASSERT_EQ(picture != nullptr, c.bits != 0);

    HPALETTE palette = CreateBitmapPalette(screen.popup, picture);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), c.entries);
    if (c.colors) {
      PALETTEENTRY entry{};
      ASSERT_EQ(GetPaletteEntries(palette, 1, 1, &entry), 1u);
      EXPECT_EQ(entry.peRed, 0x30);
      EXPECT_EQ(entry.peGreen, 0x20);
      EXPECT_EQ(entry.peBlue, 0x10);
      EXPECT_EQ(entry.peFlags, 0x00);
    }
    screen.ExpectAllReleased();
    EXPECT_EQ(BitmapSelectedInto(picture), nullptr);
    EXPECT_EQ(LivePalettes(), palettes + 1) << "only the palette it returned";
    DeleteObject(palette);
    DeleteObject(picture);
  }
}

// Only on 4 and 8 bits is the palette realized; each realization that maps entries
// repaints the whole popup, one that maps nothing new does not. A realization that changes
// the system palette tells every top-level window, with the popup as the changer.
TEST(PopupPalette, RealizedOnPaletteDisplaysOnly) {
  const struct {
    int bits;
    bool realizes;
    bool changes_system;  // 4 bits has no free entries to change
  } cases[] = {{1, false, false},  {4, true, false},   {8, true, true},   {15, false, false},
               {16, false, false}, {24, false, false}, {32, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    Screen screen(c.bits);
    HBITMAP picture = LoadBmp(Plain(8, 4, 3, Colors(64)));
    HPALETTE palette = CreateBitmapPalette(screen.popup, picture);
    screen.Validate();

    RealizePopupPalette(screen.popup, palette, TRUE);
    EXPECT_EQ(screen.Invalid(), c.realizes);
    if (c.changes_system) {
      EXPECT_EQ(notices, (std::vector<WPARAM>{reinterpret_cast<WPARAM>(screen.popup),
                                              reinterpret_cast<WPARAM>(screen.popup)}))
          << "one notice to each top-level window";
    } else {
      EXPECT_TRUE(notices.empty());
    }

    screen.Validate();
    notices.clear();
    RealizePopupPalette(screen.popup, palette, FALSE);
    RealizePopupPalette(screen.popup, palette, TRUE);
    EXPECT_FALSE(screen.Invalid()) << "nothing changed, nothing to repaint";
    EXPECT_TRUE(notices.empty());

    screen.ExpectAllReleased();
    EXPECT_EQ(PaletteSelections(palette), 0) << "selected out again";
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_TRUE(DeleteObject(picture));
  }
}

// The image list's colour depth follows the display's; every depth not listed is ILC_COLOR.
TEST(PopupPalette, ImageListColorFlags) {
  const struct {
    int bits;
    UINT flags;
  } cases[] = {{1, ILC_COLOR},  {2, ILC_COLOR},    {3, ILC_COLOR},    {4, ILC_COLOR4},   {8, ILC_COLOR8},
               {15, ILC_COLOR}, {16, ILC_COLOR16}, {24, ILC_COLOR24}, {32, ILC_COLOR32}, {64, ILC_COLOR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    Screen screen(c.bits);
    EXPECT_EQ(ImageListColorFlags(screen.popup), c.flags);
    screen.ExpectAllReleased();
  }
}

}  // namespace vek::testing
