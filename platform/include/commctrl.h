/* commctrl.h: the common controls of the layer's Win32 subset: image lists.
**
** An image list holds images of one size, each with an optional mask that marks the
** pixels drawn as transparent.
*/
#ifndef VEK_COMMCTRL_H
#define VEK_COMMCTRL_H

#include "windows.h"

DECLARE_HANDLE(HIMAGELIST);

/* ImageList_Create: the colour depth of the images, and whether they carry a mask. */
#define ILC_MASK     0x00000001
#define ILC_COLOR    0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4   0x00000004
#define ILC_COLOR8   0x00000008
#define ILC_COLOR16  0x00000010
#define ILC_COLOR24  0x00000018
#define ILC_COLOR32  0x00000020

/* ImageList_Draw: how the mask is applied. */
#define ILD_NORMAL      0x00000000
#define ILD_TRANSPARENT 0x00000001

/* CLR_NONE: no background colour (ILD_NORMAL then draws through the mask too), or no mask
** colour. CLR_DEFAULT as a mask colour: the colour of the bitmap's top-left pixel. */
#define CLR_NONE    0xFFFFFFFF
#define CLR_DEFAULT 0xFF000000

/* Makes the common controls available; image lists need nothing more. */
WINBASEAPI void WINAPI InitCommonControls(void);

/* A new list of cx × cy images (NULL when either is not positive). */
WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
/* Frees the list and its images. */
WINBASEAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
/* Adds the bitmap as one image, its pixels of exactly crMask transparent; the new index or
** -1. */
WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
/* The colour ILD_NORMAL fills masked pixels with (CLR_NONE, the default: none); returns the
** previous one. */
WINBASEAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
/* Removes image i, or all images when i is -1. */
WINBASEAPI BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
/* Draws image i onto hdcDst with its top-left corner at (x, y), clipped to the context.
** ILD_TRANSPARENT leaves the masked pixels as they are; ILD_NORMAL fills them with the
** background colour, or leaves them too when it is CLR_NONE. */
WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
/* The number of images in the list. */
WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST himl);

#endif
