// testing.cpp: the test hooks of GDI.
#include "gdi/testing.h"

#include "gdi/objects.h"
#include "gdi/system_palette.h"

namespace vek::testing {
namespace {

template <class T>
std::size_t LiveNotStock(const HandleTable<T>& table) {
  std::size_t live = 0;
  table.ForEach([&](std::uintptr_t, const T& object) { live += object.stock ? 0 : 1; });
  return live;
}

}  // namespace

std::size_t LiveDCs() { return gdi::Contexts().Live(); }
std::size_t LiveBitmaps() { return LiveNotStock(gdi::Bitmaps()); }
std::size_t LivePalettes() { return LiveNotStock(gdi::Palettes()); }

std::size_t DCsReleasedHoldingObjects() { return gdi::ContextsReleasedHolding(); }

HDC BitmapSelectedInto(HBITMAP bitmap) {
  const gdi::Bitmap* b = gdi::Bitmaps().Find(bitmap);
  return b == nullptr ? nullptr : b->selected_into;
}

int PaletteSelections(HPALETTE palette) {
  const gdi::Palette* p = gdi::Palettes().Find(palette);
  return p == nullptr ? 0 : p->selections;
}

void ResetSystemPalette() { gdi::ResetSystemPaletteState(); }

}  // namespace vek::testing
