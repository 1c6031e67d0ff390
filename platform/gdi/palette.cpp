// palette.cpp: logical palettes: creating them, selecting them into contexts and realizing
// them into the system palette, whose changes go to the windowing layer's hook.
#include <algorithm>

#include "gdi/objects.h"
#include "gdi/palette_changes.h"
#include "gdi/system_palette.h"
#include "kernel/no_throw.h"

namespace vek::gdi {
namespace {

PaletteChangedHook palette_changed = nullptr;  // the windowing layer's, once it has windows

HPALETTE AddPalette(std::vector<PALETTEENTRY> entries) {
  auto palette = std::make_unique<Palette>();
  palette->mapping.assign(entries.size(), -1);
  palette->entries = std::move(entries);
  return ToHandle<HPALETTE>(Palettes().Add(std::move(palette)));
}

// The halftone palette: the 20 static colours at the ends, a 6×6×6 colour cube and 20 greys
// between them.
std::vector<PALETTEENTRY> HalftoneColors() {
  const std::vector<PALETTEENTRY> statics = StaticColors();
  std::vector<PALETTEENTRY> colors(statics.begin(), statics.begin() + 10);
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        colors.push_back(
            PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0});
      }
    }
  }
  for (int i = 1; i <= 20; ++i) {
    const auto level = static_cast<BYTE>(i * 255 / 21);
    colors.push_back(PALETTEENTRY{level, level, level, 0});
  }
  colors.insert(colors.end(), statics.begin() + 10, statics.end());
  return colors;
}

}  // namespace

void SetPaletteChangedHook(PaletteChangedHook hook) { palette_changed = hook; }

}  // namespace vek::gdi

using namespace vek::gdi;

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
  if (plpal == nullptr || plpal->palVersion != 0x0300 || plpal->palNumEntries == 0) return nullptr;
  return vek::NoThrow<HPALETTE>(nullptr, [&] {
    std::vector<PALETTEENTRY> entries(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return AddPalette(std::move(entries));
  });
}

// The same 256 colours for every display: on a palette display they fit its system palette,
// and on others they are an even spread of the colours a picture may use.
HPALETTE WINAPI CreateHalftonePalette(HDC hdc) {
  if (hdc != nullptr && Contexts().Find(hdc) == nullptr) return nullptr;
  return vek::NoThrow<HPALETTE>(nullptr, [] { return AddPalette(HalftoneColors()); });
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  DeviceContext* dc = Contexts().Find(hdc);
  Palette* palette = Palettes().Find(hPal);
  if (dc == nullptr || palette == nullptr) return nullptr;
  const HPALETTE previous = dc->palette;
  if (Palette* old = Palettes().Find(previous)) --old->selections;
  ++palette->selections;
  dc->palette = hPal;
  dc->palette_background = bForceBkgd != FALSE;
  return previous;
}

UINT WINAPI RealizePalette(HDC hdc) {
  const DeviceContext* dc = Contexts().Find(hdc);
  if (dc == nullptr) return GDI_ERROR;
  if (!IsPaletteDisplay(DisplayBits())) return 0;
  Palette* palette = Palettes().Find(dc->palette);
  if (palette == nullptr || palette->stock) return 0;  // the default palette holds only static colours
  return vek::NoThrow<UINT>(GDI_ERROR, [&] {
    bool system_changed = false;
    const UINT changed = RealizeInSystemPalette(reinterpret_cast<std::uintptr_t>(dc->palette), *palette,
                                                !dc->palette_background, &system_changed);
    // Told last: the windows that answer realize their own palettes through new contexts.
    if (system_changed && palette_changed != nullptr) palette_changed(dc->window);
    return changed;
  });
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  const Palette* palette = Palettes().Find(hpal);
  if (palette == nullptr) return 0;
  const auto size = static_cast<UINT>(palette->entries.size());
  if (pPalEntries == nullptr) return size;
  if (iStart >= size) return 0;
  const UINT count = std::min(cEntries, size - iStart);
  std::copy_n(palette->entries.begin() + iStart, count, pPalEntries);
  return count;
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  if (Contexts().Find(hdc) == nullptr) return 0;
  return vek::NoThrow<UINT>(0, [&]() -> UINT {
    const std::vector<PALETTEENTRY> colors = SystemPaletteColors();
    const auto size = static_cast<UINT>(colors.size());
    if (pPalEntries == nullptr) return size;
    if (iStart >= size) return 0;
    const UINT count = std::min(cEntries, size - iStart);
    std::copy_n(colors.begin() + iStart, count, pPalEntries);
    return count;
  });
}
