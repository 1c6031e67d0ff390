/* wingdi.h: bitmaps, device contexts and palettes of the layer's Win32 subset (see
** windows.h).
**
** Divided into: colours; bitmap records (in memory and in files); palette records; device
** capabilities; image loading; the functions.
*/
#ifndef VEK_WINGDI_H
#define VEK_WINGDI_H

#include "windef.h"

/* ---- Colours ---------------------------------------------------------------------------- */

typedef DWORD COLORREF; /* 0x00BBGGRR */
typedef DWORD* LPCOLORREF;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR   ((DWORD)0xFFFFFFFF)

/* ---- Bitmap records --------------------------------------------------------------------- */

typedef struct tagBITMAP {
  LONG bmType;       /* always 0 */
  LONG bmWidth;      /* pixels */
  LONG bmHeight;     /* pixels */
  LONG bmWidthBytes; /* bytes per row of bmBits */
  WORD bmPlanes;     /* always 1 */
  WORD bmBitsPixel;  /* bits per pixel */
  LPVOID bmBits;     /* the pixels of a DIB section, NULL for other bitmaps */
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved; /* 0 */
} RGBQUAD, *LPRGBQUAD;

/* Compressions of a device-independent bitmap. */
#define BI_RGB       0
#define BI_RLE8      1
#define BI_RLE4      2
#define BI_BITFIELDS 3
#define BI_JPEG      4
#define BI_PNG       5

/* The headers of a device-independent bitmap, oldest first; each begins with its size. */
typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;    /* 12 */
  WORD bcWidth;    /* pixels */
  WORD bcHeight;   /* pixels, rows stored bottom-up */
  WORD bcPlanes;   /* 1 */
  WORD bcBitCount; /* 1, 4, 8 or 24 */
} BITMAPCOREHEADER;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;         /* 40 */
  LONG biWidth;         /* pixels */
  LONG biHeight;        /* pixels; negative for rows stored top-down */
  WORD biPlanes;        /* 1 */
  WORD biBitCount;      /* 1, 4, 8, 16, 24 or 32 */
  DWORD biCompression;  /* BI_* */
  DWORD biSizeImage;    /* bytes of pixel data; may be 0 for BI_RGB */
  LONG biXPelsPerMeter; /* resolution, unused */
  LONG biYPelsPerMeter; /* resolution, unused */
  DWORD biClrUsed;      /* colour-table entries, 0 for all 2^biBitCount */
  DWORD biClrImportant; /* unused */
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

/* The 14 bytes that open a bitmap file. */
#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;      /* "BM" */
  DWORD bfSize;     /* bytes in the file, as the writer saw it */
  WORD bfReserved1; /* 0 */
  WORD bfReserved2; /* 0 */
  DWORD bfOffBits;  /* offset of the pixel data from the start of the file */
} BITMAPFILEHEADER;
#pragma pack(pop)

/* How a colour table is to be read. */
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

/* ---- Palette records -------------------------------------------------------------------- */

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags; /* PC_* */
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

#define PC_RESERVED   0x01
#define PC_EXPLICIT   0x02
#define PC_NOCOLLAPSE 0x04

typedef struct tagLOGPALETTE {
  WORD palVersion;             /* 0x0300 */
  WORD palNumEntries;          /* entries that follow */
  PALETTEENTRY palPalEntry[1]; /* palNumEntries of them */
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

/* ---- Device capabilities (GetDeviceCaps) ------------------------------------------------ */

#define HORZRES     8
#define VERTRES     10
#define BITSPIXEL   12
#define PLANES      14
#define NUMCOLORS   24
#define RASTERCAPS  38
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES    108

#define RC_BITBLT     0x0001
#define RC_BITMAP64   0x0008
#define RC_DI_BITMAP  0x0080
#define RC_PALETTE    0x0100
#define RC_DIBTODEV   0x0200
#define RC_STRETCHBLT 0x0800

/* ---- Image loading (LoadImageA) --------------------------------------------------------- */

#define IMAGE_BITMAP 0
#define IMAGE_ICON   1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR     0x00000000
#define LR_MONOCHROME       0x00000001
#define LR_LOADFROMFILE     0x00000010
#define LR_LOADTRANSPARENT  0x00000020
#define LR_DEFAULTSIZE      0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED           0x00008000

/* ---- The functions ---------------------------------------------------------------------- */

/* Loads an image. Only bitmap files are supported: IMAGE_BITMAP with LR_LOADFROMFILE, the
** name a path, at the file's own size (cx and cy 0, or LR_DEFAULTSIZE). NULL on failure. */
WINBASEAPI HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);

/* Objects. GetObjectA fills a BITMAP for a bitmap (cb at least sizeof(BITMAP)) and a WORD
** entry count for a palette; with pv NULL it returns the size it would write. */
WINBASEAPI int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
WINBASEAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);
WINBASEAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);

/* Device contexts. */
WINBASEAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
WINBASEAPI BOOL WINAPI DeleteDC(HDC hdc);
WINBASEAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
WINBASEAPI UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);

/* Palettes. */
WINBASEAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
WINBASEAPI HPALETTE WINAPI CreateHalftonePalette(HDC hdc);
WINBASEAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
WINBASEAPI UINT WINAPI RealizePalette(HDC hdc);
WINBASEAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries,
                                         LPPALETTEENTRY pPalEntries);
WINBASEAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries,
                                               LPPALETTEENTRY pPalEntries);

VEK_STATIC_ASSERT(sizeof(BITMAP) == 32, "BITMAP is 32 bytes in a 64-bit process");
VEK_STATIC_ASSERT(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");
VEK_STATIC_ASSERT(sizeof(PALETTEENTRY) == 4, "PALETTEENTRY is 4 bytes");
VEK_STATIC_ASSERT(sizeof(LOGPALETTE) == 8, "LOGPALETTE is 8 bytes with its first entry");
VEK_STATIC_ASSERT(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
VEK_STATIC_ASSERT(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER is 12 bytes");
VEK_STATIC_ASSERT(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

#endif
