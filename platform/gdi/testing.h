// testing.h: what tests can see of GDI: live objects by kind, where objects are selected,
// the system palette, and bitmaps and contexts as whole pictures.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vek::testing {

// Live handles, stock objects not counted.
std::size_t LiveDCs();  // surface and memory contexts
std::size_t LiveBitmaps();
std::size_t LivePalettes();

// Contexts released or deleted while a bitmap or palette other than the default one was
// still selected into them, since the start of the process.
std::size_t DCsReleasedHoldingObjects();

// The memory context `bitmap` is selected into, or NULL.
HDC BitmapSelectedInto(HBITMAP bitmap);
// How many contexts have `palette` selected.
int PaletteSelections(HPALETTE palette);

// Puts the system palette back to its static colours for the display's present depth.
void ResetSystemPalette();

struct Picture {
  int width = 0;                      // pixels
  int height = 0;                     // pixels
  std::vector<std::uint32_t> pixels;  // width * height of 0x00RRGGBB, rows from the top
};

// The picture of `bitmap` as one block; nothing for a null, dead or wrong-kind handle.
std::optional<Picture> ReadBitmapPixels(HBITMAP bitmap);

// Draws `picture` with its top-left corner at (x, y) of the context, as DrawRows does.
// Where `transparent` (null, or one byte per pixel) is nonzero the pixel is left as it is.
// False for a dead handle or a `transparent` of the wrong size.
bool DrawPixels(HDC hdc, int x, int y, const Picture& picture, const std::vector<std::uint8_t>* transparent);

}  // namespace vek::testing
