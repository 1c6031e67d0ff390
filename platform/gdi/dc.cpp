// dc.cpp: device contexts: the surface contexts of windows, memory contexts, and what is
// selected into them (SelectObject), read from them (GetDeviceCaps, GetDIBColorTable).
#include <algorithm>

#include "gdi/objects.h"
#include "gdi/surface_dc.h"
#include "kernel/no_throw.h"

namespace vek::gdi {
namespace {

// Keeps two kinds of device context in one handle table, told apart by the memory flag: surface
// contexts tied to a window, and memory contexts that draw into a selected bitmap. Both kinds are
// created through AddContext, which selects the stock palette and counts that selection. Both ways
// of freeing one call DropSelections before removing the table entry, so the counts and links that
// DeleteObject checks stay right. SelectObject moves a bitmap's selected_into link from the old
// bitmap to the new one.
HDC AddContext(DeviceContext dc) {
  dc.palette = StockPalette();
  if (Palette* palette = Palettes().Find(dc.palette)) ++palette->selections;
  return ToHandle<HDC>(Contexts().Add(std::make_unique<DeviceContext>(dc)));
}

}  // namespace

HDC CreateSurfaceDC(HWND window, drivers::Surface* surface, POINT origin, SIZE extent) {
  if (surface == nullptr) return nullptr;
  DeviceContext dc;
  dc.window = window;
  dc.surface = surface;
  dc.origin = origin;
  dc.extent = extent;
  return AddContext(dc);
}

bool ReleaseSurfaceDC(HDC hdc) {
  DeviceContext* dc = Contexts().Find(hdc);
  if (dc == nullptr || dc->memory) return false;
  // Must come before Remove, which takes away the context that dc points to.
  DropSelections(*dc);
  Contexts().Remove(hdc);
  return true;
}

bool SurfaceDCDrew(HDC hdc) {
  const DeviceContext* dc = Contexts().Find(hdc);
  return dc != nullptr && !dc->memory && dc->drew;
}

HWND SurfaceDCWindow(HDC hdc) {
  const DeviceContext* dc = Contexts().Find(hdc);
  return dc == nullptr || dc->memory ? nullptr : dc->window;
}

void ReleaseWindowDCs(HWND window) {
  // Handles are gathered first because ReleaseSurfaceDC removes entries from the very table that
  // ForEach is walking.
  std::vector<std::uintptr_t> doomed;
  Contexts().ForEach([&](std::uintptr_t value, const DeviceContext& dc) {
    if (!dc.memory && dc.window == window) doomed.push_back(value);
  });
  for (std::uintptr_t value : doomed) ReleaseSurfaceDC(ToHandle<HDC>(value));
}

}  // namespace vek::gdi

using namespace vek::gdi;

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  return vek::NoThrow<HDC>(nullptr, [&]() -> HDC {
    // The given context is only checked for existence; nothing is copied from it, and null is
    // accepted.
    if (hdc != nullptr && Contexts().Find(hdc) == nullptr) return nullptr;
    DeviceContext dc;
    dc.memory = true;
    dc.bitmap = StockBitmap();
    return AddContext(dc);
  });
}

BOOL WINAPI DeleteDC(HDC hdc) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    DeviceContext* dc = Contexts().Find(hdc);
    if (dc == nullptr || !dc->memory) return FALSE;  // window contexts go back with ReleaseDC
    DropSelections(*dc);
    Contexts().Remove(hdc);
    return TRUE;
  });
}

// Only bitmaps are selected here (palettes go through SelectPalette), only into memory
// contexts, and a bitmap into one context at a time.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DeviceContext* dc = Contexts().Find(hdc);
  Bitmap* bitmap = Bitmaps().Find(h);
  if (dc == nullptr || bitmap == nullptr || !dc->memory) return nullptr;
  const HBITMAP handle = static_cast<HBITMAP>(h);
  // This test has to precede the next one: a bitmap already in this context has selected_into set,
  // so selecting it again would be refused.
  if (dc->bitmap == handle) return h;
  // The stock bitmap is exempt because every new memory context starts with it, so it has no
  // single owner to record.
  if (!bitmap->stock && bitmap->selected_into != nullptr) return nullptr;
  const HBITMAP previous = dc->bitmap;
  if (Bitmap* old = Bitmaps().Find(previous); old != nullptr && !old->stock) old->selected_into = nullptr;
  if (!bitmap->stock) bitmap->selected_into = hdc;
  dc->bitmap = handle;
  return previous;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  if (Contexts().Find(hdc) == nullptr) return 0;
  const int bits = DisplayBits();
  const bool palette = IsPaletteDisplay(bits);
  switch (index) {
    case BITSPIXEL:
      return bits;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return bits == 8 ? 20 : bits == 4 ? 16 : -1;
    case SIZEPALETTE:
      // A palette display gives 256 entries at 8 bits and 16 at 4 bits.
      return palette ? 1 << bits : 0;
    case NUMRESERVED:
      return bits == 8 ? 20 : bits == 4 ? 16 : 0;
    case COLORRES:
      return palette ? 18 : 24;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
             (palette ? RC_PALETTE : 0);
    case HORZRES:
    case VERTRES: {
      vek::drivers::DisplayDriver* display = vek::drivers::Display();
      if (display == nullptr) return 0;
      const SIZE size = display->ScreenSize();
      return index == HORZRES ? size.cx : size.cy;
    }
    default:
      return 0;
  }
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  const DeviceContext* dc = Contexts().Find(hdc);
  if (dc == nullptr || !dc->memory || prgbq == nullptr) return 0;
  const Bitmap* bitmap = Bitmaps().Find(dc->bitmap);
  if (bitmap == nullptr || !bitmap->dib_section) return 0;
  const auto& colors = bitmap->dib.colors;
  if (iStart >= colors.size()) return 0;
  // The check above keeps this subtraction from wrapping. With 256 colours, a start of 250 and 10
  // entries wanted, 6 are copied.
  const UINT count = std::min<UINT>(cEntries, static_cast<UINT>(colors.size() - iStart));
  std::copy_n(colors.begin() + iStart, count, prgbq);
  return count;
}
