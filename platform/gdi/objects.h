// objects.h: the GDI objects behind bitmap, palette and context handles, and their tables.
//
// Each kind has its own HandleTable, so a handle of one kind is never taken for another.
// Stock objects (the 1×1 monochrome bitmap a memory context starts with, the default
// palette) live in the same tables, are never deleted and are not counted as live.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "drivers/display.h"
#include "gdi/dib.h"
#include "kernel/handles.h"

namespace vek::gdi {

struct Bitmap {
  Dib dib;                      // the pixels
  bool dib_section = false;     // made as a DIB section: GetDIBColorTable reads its table
  bool stock = false;           // the default bitmap of memory contexts
  HDC selected_into = nullptr;  // the memory context holding it, at most one
};

struct Palette {
  std::vector<PALETTEENTRY> entries;  // the logical palette
  std::vector<int> mapping;           // system-palette index of each entry, -1 before realizing
  bool stock = false;                 // the default palette
  int selections = 0;                 // contexts that have it selected
};

struct DeviceContext {
  bool memory = false;                  // a memory context (else a window surface's)
  HWND window = nullptr;                // surface contexts: the window
  drivers::Surface* surface = nullptr;  // surface contexts: where they draw
  POINT origin{};                       // surface contexts: (0, 0) in surface coordinates
  SIZE extent{};                        // surface contexts: the drawable size from origin
  bool drew = false;                    // surface contexts: pixels were drawn through it
  HBITMAP bitmap = nullptr;             // memory contexts: the selected bitmap
  HPALETTE palette = nullptr;           // the selected palette
  bool palette_background = true;       // selected to be realized as a background palette
};

HandleTable<Bitmap>& Bitmaps();
HandleTable<Palette>& Palettes();
HandleTable<DeviceContext>& Contexts();

HBITMAP StockBitmap();    // 1×1 monochrome
HPALETTE StockPalette();  // the static colours

// The display's bits per pixel, which every context reports (32 with no display).
int DisplayBits();
// True for a display of exactly 4 or 8 bits per pixel.
bool IsPaletteDisplay(int bits);

// Drops a context's selections (the context itself is removed by the caller) and notes it
// for tests when it still held an object other than the defaults.
void DropSelections(DeviceContext& dc);
// How many contexts DropSelections found still holding such an object.
std::size_t ContextsReleasedHolding();

}  // namespace vek::gdi
