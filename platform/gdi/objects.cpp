// objects.cpp: the object tables, the stock objects, and the functions that work on any
// GDI object: GetObjectA and DeleteObject.
#include "gdi/objects.h"

#include <atomic>
#include <cstring>

#include "gdi/system_palette.h"
#include "kernel/no_throw.h"

namespace vek::gdi {
namespace {

// Owns the tables that turn handles into bitmaps, palettes and device contexts, and the rules for
// when an object may go. A bitmap records the one context it is selected into, while a palette
// counts its selections; DeleteObject refuses while either is set. DropSelections undoes both when
// a context is released, and adds to this counter if the context still held an object that is not
// stock.
std::atomic<std::size_t> released_holding{0};  // see DCsReleasedHoldingObjects

}  // namespace

HandleTable<Bitmap>& Bitmaps() {
  // Built on the first call, so it is ready however early another source file asks for it.
  static HandleTable<Bitmap> table;
  return table;
}

HandleTable<Palette>& Palettes() {
  static HandleTable<Palette> table;
  return table;
}

HandleTable<DeviceContext>& Contexts() {
  static HandleTable<DeviceContext> table;
  return table;
}

HBITMAP StockBitmap() {
  static const HBITMAP stock = [] {
    auto bitmap = std::make_unique<Bitmap>();
    // Dereferenced unchecked because a 1 by 1 size is always within MakeDib's limits.
    bitmap->dib = *MakeDib(1, 1, 1);
    bitmap->dib.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    bitmap->stock = true;
    return ToHandle<HBITMAP>(Bitmaps().Add(std::move(bitmap)));
  }();
  return stock;
}

HPALETTE StockPalette() {
  static const HPALETTE stock = [] {
    auto palette = std::make_unique<Palette>();
    palette->entries = StaticColors();
    palette->mapping.assign(palette->entries.size(), -1);
    palette->stock = true;
    return ToHandle<HPALETTE>(Palettes().Add(std::move(palette)));
  }();
  return stock;
}

int DisplayBits() {
  drivers::DisplayDriver* display = drivers::Display();
  // With no display driver the depth reads as 32, which IsPaletteDisplay treats as not palettized.
  return display ? display->BitsPerPixel() : 32;
}

bool IsPaletteDisplay(int bits) { return bits == 4 || bits == 8; }

void DropSelections(DeviceContext& dc) {
  bool holding = false;
  if (Bitmap* bitmap = Bitmaps().Find(dc.bitmap)) {
    holding |= !bitmap->stock;
    if (!bitmap->stock) bitmap->selected_into = nullptr;
  }
  if (Palette* palette = Palettes().Find(dc.palette)) {
    holding |= !palette->stock;
    // Lowered for the stock palette too, because AddContext counts that selection as well.
    --palette->selections;
  }
  dc.bitmap = nullptr;
  dc.palette = nullptr;
  // Counts contexts, not objects: one holding both a bitmap and a palette adds 1.
  if (holding) ++released_holding;
}

std::size_t ContextsReleasedHolding() { return released_holding; }

}  // namespace vek::gdi

using namespace vek::gdi;

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  if (const Bitmap* bitmap = Bitmaps().Find(h)) {
    if (pv == nullptr) return sizeof(BITMAP);
    if (c < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP record{};
    record.bmWidth = bitmap->dib.width;
    record.bmHeight = bitmap->dib.height;
    record.bmWidthBytes = static_cast<LONG>(bitmap->dib.stride);
    record.bmPlanes = 1;
    record.bmBitsPixel = static_cast<WORD>(bitmap->dib.bits);
    // Points at the live rows, not a copy, so it is good only while the bitmap exists.
    record.bmBits = bitmap->dib_section ? const_cast<std::uint8_t*>(bitmap->dib.rows.data()) : nullptr;
    std::memcpy(pv, &record, sizeof record);
    return sizeof(BITMAP);
  }
  if (const Palette* palette = Palettes().Find(h)) {
    if (pv == nullptr) return sizeof(WORD);
    if (c < static_cast<int>(sizeof(WORD))) return 0;
    const WORD count = static_cast<WORD>(palette->entries.size());
    std::memcpy(pv, &count, sizeof count);
    return sizeof(WORD);
  }
  return 0;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    if (Bitmap* bitmap = Bitmaps().Find(ho)) {
      // Reports success but keeps the object, which other contexts share.
      if (bitmap->stock) return TRUE;
      if (bitmap->selected_into != nullptr) return FALSE;
      Bitmaps().Remove(ho);
      return TRUE;
    }
    if (Palette* palette = Palettes().Find(ho)) {
      if (palette->stock) return TRUE;
      if (palette->selections > 0) return FALSE;
      Palettes().Remove(ho);
      // The palette is already gone here; only the handle's number is passed on.
      ReleaseSystemEntries(reinterpret_cast<std::uintptr_t>(ho));
      return TRUE;
    }
    return FALSE;
  });
}
