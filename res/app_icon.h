// app_icon.h: the program file's icon, icon group 102 with its one image, icon 1.
//
// The image is 32 × 32 pixels in the 16 standard colours: a red V on a yellow disc with a
// blue rim. It is drawn below as rows of colour indexes, top row first; '.' marks a pixel
// outside the emblem, which the mask makes transparent.
#pragma once

#include <windows.h>

#include "resource.h"
#include "resource_bytes.h"

constexpr LONG IconSize = 32;     // pixels on each side
constexpr WORD IconBitCount = 4;  // 16 colours
constexpr DWORD IconColourCount = 16;
constexpr DWORD IconPixelBytes = IconSize * IconSize / 2;  // 4-bit rows of 16 bytes
constexpr DWORD IconMaskBytes = IconSize * IconSize / 8;   // 1-bit rows of 4 bytes
constexpr DWORD IconImageBytes =
    sizeof(BITMAPINFOHEADER) + IconColourCount * sizeof(RGBQUAD) + IconPixelBytes + IconMaskBytes;

// The 16 standard colours, in their usual order.
constexpr RGBQUAD IconColours[IconColourCount] = {
    {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0x80, 0}, {0x00, 0x80, 0x00, 0}, {0x00, 0x80, 0x80, 0},
    {0x80, 0x00, 0x00, 0}, {0x80, 0x00, 0x80, 0}, {0x80, 0x80, 0x00, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0x00, 0x00, 0xFF, 0}, {0x00, 0xFF, 0x00, 0}, {0x00, 0xFF, 0xFF, 0},
    {0xFF, 0x00, 0x00, 0}, {0xFF, 0x00, 0xFF, 0}, {0xFF, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0xFF, 0},
};

// Colour indexes in hexadecimal: 1 dark red, 4 navy, 9 red, B yellow, E aqua.
constexpr const CHAR* IconPicture[IconSize] = {
    "................................", "...........4444444444...........",
    "........444444EEEE444444........", ".......4444EEEEEEEEEE4444.......",
    "......444EEBBBBBBBBBBEE444......", ".....44EEBBBBBBBBBBBBBBEE44.....",
    "....44EE111BBBBBBBBBB111EE44....", "...44EE19991BBBBBBBB19991EE44...",
    "..444EB19991BBBBBBBB19991BE444..", "..44EBB199991BBBBBB199991BBE44..",
    "..44EBBB99991BBBBBB19999BBBE44..", ".44EBBBB19999BBBBBB99991BBBBE44.",
    ".44EBBBB199991BBBB199991BBBBE44.", ".44EBBBBB19991BBBB19991BBBBBE44.",
    ".4EEBBBBB199991BB199991BBBBBEE4.", ".4EEBBBBBB19991BB19991BBBBBBEE4.",
    ".4EEBBBBBB199991199991BBBBBBEE4.", ".4EEBBBBBBB9999119999BBBBBBBEE4.",
    ".44EBBBBBBB1999999991BBBBBBBE44.", ".44EBBBBBBB1999999991BBBBBBBE44.",
    ".44EBBBBBBBB19999991BBBBBBBBE44.", "..44EBBBBBBB19999991BBBBBBBE44..",
    "..44EBBBBBBBB199991BBBBBBBBE44..", "..444EBBBBBBB199991BBBBBBBE444..",
    "...44EEBBBBBB199991BBBBBBEE44...", "....44EEBBBBBB1991BBBBBBEE44....",
    ".....44EEBBBBBBBBBBBBBBEE44.....", "......444EEBBBBBBBBBBEE444......",
    ".......4444EEEEEEEEEE4444.......", "........444444EEEE444444........",
    "...........4444444444...........", "................................",
};

// The colour index a picture character stands for; transparent pixels are black.
constexpr BYTE IconColourIndex(CHAR Pixel) {
  if (Pixel >= '0' && Pixel <= '9') return (BYTE)(Pixel - '0');
  if (Pixel >= 'A' && Pixel <= 'F') return (BYTE)(Pixel - 'A' + 10);
  return 0;
}

// The icon image: its header (the height counts the image and the mask), the colour table,
// the pixel rows and then the mask rows, both bottom row first.
constexpr ResourceBytes SerialiseIconImage() {
  ResourceBytes Out;
  PutDword(Out, sizeof(BITMAPINFOHEADER));        // biSize
  PutDword(Out, (DWORD)IconSize);                 // biWidth
  PutDword(Out, (DWORD)(2 * IconSize));           // biHeight: image and mask
  PutWord(Out, 1);                                // biPlanes
  PutWord(Out, IconBitCount);                     // biBitCount
  PutDword(Out, BI_RGB);                          // biCompression
  PutDword(Out, IconPixelBytes + IconMaskBytes);  // biSizeImage
  PutDword(Out, 0);                               // biXPelsPerMeter
  PutDword(Out, 0);                               // biYPelsPerMeter
  PutDword(Out, 0);                               // biClrUsed: all 16
  PutDword(Out, 0);                               // biClrImportant
  for (const RGBQUAD& Colour : IconColours) {
    PutByte(Out, Colour.rgbBlue);
    PutByte(Out, Colour.rgbGreen);
    PutByte(Out, Colour.rgbRed);
    PutByte(Out, Colour.rgbReserved);
  }
  for (LONG Row = IconSize - 1; Row >= 0; --Row) {
    for (LONG Column = 0; Column < IconSize; Column += 2) {
      PutByte(Out, (BYTE)(IconColourIndex(IconPicture[Row][Column]) << 4 |
                          IconColourIndex(IconPicture[Row][Column + 1])));
    }
  }
  for (LONG Row = IconSize - 1; Row >= 0; --Row) {
    for (LONG Column = 0; Column < IconSize; Column += 8) {
      BYTE Bits = 0;
      for (LONG Bit = 0; Bit < 8; ++Bit) {
        if (IconPicture[Row][Column + Bit] == '.') Bits |= (BYTE)(0x80 >> Bit);
      }
      PutByte(Out, Bits);
    }
  }
  return Out;
}

// The icon group: a directory of one entry that names icon 1.
constexpr ResourceBytes SerialiseIconGroup() {
  ResourceBytes Out;
  PutWord(Out, 0);               // reserved
  PutWord(Out, 1);               // type: icons
  PutWord(Out, 1);               // one image
  PutByte(Out, (BYTE)IconSize);  // width
  PutByte(Out, (BYTE)IconSize);  // height
  PutByte(Out, (BYTE)IconColourCount);
  PutByte(Out, 0);  // reserved
  PutWord(Out, 1);  // planes
  PutWord(Out, IconBitCount);
  PutDword(Out, IconImageBytes);  // bytes of the image
  PutWord(Out, IDI_APP_IMAGE);
  return Out;
}
