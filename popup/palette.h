// palette.h: the popup's palette, built from the picture's own colours, realized on
// displays that work through a palette; and the colour depth of the popup's image list.
#pragma once

#include <windows.h>

// A new palette of the picture's colour table, or a halftone palette when the picture has
// none (a picture of more than 8 bits per pixel, or none at all). NULL when the palette
// cannot be made. The caller owns the palette.
HPALETTE CreateBitmapPalette(HWND Window, HBITMAP Picture);

// Copies up to Capacity entries of the picture's colour table into Table and returns how
// many it copied: 0 when the picture has no colour table.
UINT ReadBitmapColorTable(HWND Window, HBITMAP Picture, RGBQUAD* Table, UINT Capacity);

// On a display of exactly 4 or 8 bits per pixel, realizes Palette for the popup (as the
// foreground palette when Foreground is not 0) and repaints the whole popup when that
// changed how its colours are shown. On other displays it does nothing.
void RealizePopupPalette(HWND Window, HPALETTE Palette, BOOL Foreground);

// The image-list colour depth (ILC_COLOR4 ... ILC_COLOR32) that matches the display, or
// ILC_COLOR for any other depth. ILC_MASK is left to the caller.
UINT ImageListColorFlags(HWND Window);
