// pixels.h: reading a bitmap's picture and drawing pixels onto any context, for the other
// parts of the layer (image lists, the default erase).
//
// Pixels are 0x00RRGGBB, rows from the top, whatever the bitmap's own format: palettized
// bitmaps are read through their colour table, 16- and 32-bit ones through their masks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vek::gdi {

struct Picture {
  int width = 0;                      // pixels
  int height = 0;                     // pixels
  std::vector<std::uint32_t> pixels;  // width * height of 0x00RRGGBB, rows from the top
};

// The picture of `bitmap`; nothing for a null, dead or wrong-kind handle.
std::optional<Picture> ReadBitmapPixels(HBITMAP bitmap);

// Draws `picture` with its top-left corner at (x, y) of the context, clipped to the
// context. Where `transparent` (null, or one byte per pixel) is nonzero the pixel is left as
// it is. On a surface context drawn pixels are marked drawn; on a memory context they go
// into its selected bitmap, converted to that bitmap's format (nearest table colour for
// palettized ones). False for a dead handle or a `transparent` of the wrong size.
bool DrawPixels(HDC hdc, int x, int y, const Picture& picture,
                const std::vector<std::uint8_t>* transparent);

// Fills `rect` (context coordinates) with `color`, clipped to the context.
bool FillSolid(HDC hdc, const RECT& rect, COLORREF color);

}  // namespace vek::gdi
