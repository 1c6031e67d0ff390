// pixels.h: what GDI exports to the parts of the layer above it (image lists, the windows'
// default erase): a bitmap's pixels, and drawing pixels onto any context. Nothing else of
// GDI's is theirs to use.
//
// Pixels are 0x00RRGGBB, rows from the top, whatever the bitmap's own format: palettized
// bitmaps are read through their colour table, 16- and 32-bit ones through their masks.
// Pictures go row by row (BitmapDib with a RowConverter, DrawRows), so that no whole copy
// of a picture is made on the way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "gdi/dib.h"

namespace vek::gdi {

// `color` as a pixel: 0x00RRGGBB.
constexpr std::uint32_t ToRgb(COLORREF color) {
  return std::uint32_t{GetRValue(color)} << 16 | std::uint32_t{GetGValue(color)} << 8 | GetBValue(color);
}

// The pixels behind `bitmap`, or nullptr for a null, dead or wrong-kind handle. Valid
// until the bitmap is deleted: use it within the call that asked.
const Dib* BitmapDib(HBITMAP bitmap);

// Gives row `y` (0 is the top) of a picture being drawn: its pixels into `rgb` and, when
// the drawing is masked, one flag a pixel into `transparent` (nonzero: left as it is).
using RowSource = std::function<void(int y, std::uint32_t* rgb, std::uint8_t* transparent)>;

// Draws a width × height picture with its top-left corner at (x, y) of the context,
// clipped to the context, asking `source` only for the rows that show. On a surface context
// drawn pixels are marked drawn; on a memory context they go into its selected bitmap,
// converted to that bitmap's format (nearest table colour for palettized ones). False for a
// dead handle.
bool DrawRows(HDC hdc, int x, int y, int width, int height, bool masked, const RowSource& source);

// Fills `rect` (context coordinates) with `color`, clipped to the context.
bool FillSolid(HDC hdc, const RECT& rect, COLORREF color);

}  // namespace vek::gdi
