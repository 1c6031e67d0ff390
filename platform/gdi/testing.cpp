// testing.cpp: the test hooks of GDI.
#include "gdi/testing.h"

#include <algorithm>

#include "gdi/objects.h"
#include "gdi/pixels.h"
#include "gdi/system_palette.h"

namespace vek::testing {
namespace {

// Needs a `stock` flag on T, which Bitmap and Palette have. It walks the whole table on each call,
// so no separate count has to be kept in step.
template <class T>
std::size_t LiveNotStock(const HandleTable<T>& table) {
  std::size_t live = 0;
  table.ForEach([&](std::uintptr_t, const T& object) { live += object.stock ? 0 : 1; });
  return live;
}

}  // namespace

// DeviceContext has no `stock` flag, so the table's own count serves here.
std::size_t LiveDCs() { return gdi::Contexts().Live(); }
std::size_t LiveBitmaps() { return LiveNotStock(gdi::Bitmaps()); }
std::size_t LivePalettes() { return LiveNotStock(gdi::Palettes()); }

std::size_t DCsReleasedHoldingObjects() { return gdi::ContextsReleasedHolding(); }

// NULL also comes back for a handle the table does not find, so it does not prove that the bitmap
// exists.
HDC BitmapSelectedInto(HBITMAP bitmap) {
  const gdi::Bitmap* b = gdi::Bitmaps().Find(bitmap);
  return b == nullptr ? nullptr : b->selected_into;
}

int PaletteSelections(HPALETTE palette) {
  const gdi::Palette* p = gdi::Palettes().Find(palette);
  return p == nullptr ? 0 : p->selections;
}

void ResetSystemPalette() { gdi::ResetSystemPaletteState(); }

std::optional<Picture> ReadBitmapPixels(HBITMAP bitmap) {
  const gdi::Dib* dib = gdi::BitmapDib(bitmap);
  if (dib == nullptr) return std::nullopt;
  Picture picture;
  picture.width = dib->width;
  picture.height = dib->height;
  // Widened before multiplying, so the product is not computed in int. Row y then starts at y *
  // width: with width 3, row 2 starts at pixel 6.
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  const gdi::RowConverter rows(*dib);
  for (int y = 0; y < picture.height; ++y)
    rows.Convert(y, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
  return picture;
}

bool DrawPixels(HDC hdc, int x, int y, const Picture& picture, const std::vector<std::uint8_t>* transparent) {
  // A negative side counts as 0, so a -1 × 5 picture must come with no pixels.
  const std::size_t count = static_cast<std::size_t>(std::max(picture.width, 0)) *
                            static_cast<std::size_t>(std::max(picture.height, 0));
  if (picture.pixels.size() != count || (transparent != nullptr && transparent->size() != count))
    return false;
  // A negative width would wrap here, but DrawRows then finds nothing to draw and returns before
  // asking for a row.
  const auto width = static_cast<std::size_t>(picture.width);
  return gdi::DrawRows(hdc, x, y, picture.width, picture.height, transparent != nullptr,
                       [&](int row, std::uint32_t* rgb, std::uint8_t* flags) {
                         // `row` counts from the picture's top even when clipping skips the first
                         // rows.
                         const std::size_t at = static_cast<std::size_t>(row) * width;
                         std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(at), width, rgb);
                         if (flags != nullptr)
                           std::copy_n(transparent->begin() + static_cast<std::ptrdiff_t>(at), width, flags);
                       });
}

}  // namespace vek::testing
