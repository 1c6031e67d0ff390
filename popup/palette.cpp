// palette.cpp: the popup's palette and the colour depth of its image list. Every device
// context used here is obtained and released within the one call.
#include <windows.h>
#include <commctrl.h>

#include "palette.h"

UINT ReadBitmapColorTable(HWND Window, HBITMAP Picture, RGBQUAD* Table, UINT Capacity) {
  HDC WindowDC;
  HDC MemoryDC;
  HGDIOBJ Previous;
  UINT Count;

  // The colour table can only be read through a memory context that holds the picture.
  WindowDC = GetWindowDC(Window);
  MemoryDC = CreateCompatibleDC(WindowDC);
  Previous = SelectObject(MemoryDC, Picture);
  Count = GetDIBColorTable(MemoryDC, 0, Capacity, Table);

  // Give the picture back before the contexts go, so it is left selected into nothing.
  SelectObject(MemoryDC, Previous);
  DeleteDC(MemoryDC);
  ReleaseDC(Window, WindowDC);
  return Count;
}

HPALETTE CreateBitmapPalette(HWND Window, HBITMAP Picture) {
  RGBQUAD Table[256];
  struct {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
  } Record;  // a LOGPALETTE with room for the whole table
  HDC WindowDC;
  HPALETTE Halftone;
  UINT Count;
  UINT Index;

  Count = ReadBitmapColorTable(Window, Picture, Table, 256);

  // A picture without a colour table is shown through an even spread of colours.
  if (Count == 0) {
    WindowDC = GetWindowDC(Window);
    Halftone = CreateHalftonePalette(WindowDC);
    ReleaseDC(Window, WindowDC);
    return Halftone;
  }

  // The table's blue, green, red become the palette's red, green, blue.
  Record.palVersion = 0x0300;
  Record.palNumEntries = (WORD)Count;
  for (Index = 0; Index < Count; Index++) {
    Record.palPalEntry[Index].peRed = Table[Index].rgbRed;
    Record.palPalEntry[Index].peGreen = Table[Index].rgbGreen;
    Record.palPalEntry[Index].peBlue = Table[Index].rgbBlue;
    Record.palPalEntry[Index].peFlags = 0;
  }
  return CreatePalette((const LOGPALETTE*)&Record);
}

void RealizePopupPalette(HWND Window, HPALETTE Palette, BOOL Foreground) {
  HDC WindowDC;
  HPALETTE Previous;
  int Depth;

  WindowDC = GetDC(Window);
  Depth = GetDeviceCaps(WindowDC, BITSPIXEL);

  // Only a display that shows its colours through a palette needs one realized.
  if (Depth == 8 || Depth == 4) {
    Previous = SelectPalette(WindowDC, Palette, Foreground ? FALSE : TRUE);

    // Colours that now map elsewhere need the picture drawn again; an error as well.
    if (RealizePalette(WindowDC) > 0) InvalidateRect(Window, NULL, TRUE);

    SelectPalette(WindowDC, Previous, TRUE);
  }

  ReleaseDC(Window, WindowDC);
}

UINT ImageListColorFlags(HWND Window) {
  HDC WindowDC;
  int Depth;

  WindowDC = GetDC(Window);
  Depth = GetDeviceCaps(WindowDC, BITSPIXEL);
  ReleaseDC(Window, WindowDC);

  switch (Depth) {
    case 4:
      return ILC_COLOR4;
    case 8:
      return ILC_COLOR8;
    case 16:
      return ILC_COLOR16;
    case 24:
      return ILC_COLOR24;
    case 32:
      return ILC_COLOR32;
    default:
      return ILC_COLOR;
  }
}
