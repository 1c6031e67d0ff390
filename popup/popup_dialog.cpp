// popup_dialog.cpp: the popup's dialog procedure. It loads the picture, sizes and centres
// the popup to it and starts the sound when the dialog is set up; paints the picture with
// its white pixels left out; realizes the palette when the popup is activated or the
// system palette changes; and releases everything and ends the popup when the sound has
// ended. Nothing else ends it: keys, clicks and close requests are left to the default
// dialog processing.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include "palette.h"
#include "placement.h"
#include "popup_dialog.h"
#include "settings.h"
#include "sound.h"

HBITMAP PopupBitmap = NULL;
HPALETTE PopupPalette = NULL;
HIMAGELIST PopupImageList = NULL;

// Frees the image list, the palette and the picture, in that order, and forgets them, so
// that messages arriving after the end hand NULL to the platform instead of a released
// handle.
static void ReleasePicture(void) {
  ImageList_Remove(PopupImageList, -1);
  ImageList_Destroy(PopupImageList);
  DeleteObject(PopupPalette);
  DeleteObject(PopupBitmap);
  PopupImageList = NULL;
  PopupPalette = NULL;
  PopupBitmap = NULL;
}

// Sets the popup up: the picture, its palette, the window's size and place, the sound and
// the picture's masked image. When the sound cannot be started the popup is ended at once
// and, once every step has run, the picture is released again: it is never shown.
static void InitPopup(HWND Window) {
  BITMAP Picture = {};  // stays zero when the picture cannot be loaded
  BOOL SoundStarted;
  UINT Flags;

  PopupBitmap = (HBITMAP)LoadImageA(NULL, PicturePath, IMAGE_BITMAP, 0, 0,
                                    LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION);
  GetObjectA(PopupBitmap, sizeof(Picture), &Picture);
  PopupPalette = CreateBitmapPalette(Window, PopupBitmap);
  RealizePopupPalette(Window, PopupPalette, TRUE);
  FitWindowToBitmap(Window, PopupBitmap);
  CenterInWorkArea(Window);

  SoundStarted = StartSound(Window, SoundPath) == 0;
  if (!SoundStarted) EndDialog(Window, 0);

  InitCommonControls();
  Flags = ImageListColorFlags(Window) | ILC_MASK;
  PopupImageList = ImageList_Create(Picture.bmWidth, Picture.bmHeight, Flags, 1, 0);
  // White is the colour left undrawn.
  ImageList_AddMasked(PopupImageList, PopupBitmap, RGB(255, 255, 255));

  if (!SoundStarted) ReleasePicture();
}

// Draws the whole picture through a context of the whole client area, with the popup's
// palette selected on a palette display. The update region is only validated.
static void PaintPopup(HWND Window) {
  PAINTSTRUCT Paint;
  HDC WindowDC;
  HPALETTE Previous = NULL;
  int Depth;

  BeginPaint(Window, &Paint);
  EndPaint(Window, &Paint);

  WindowDC = GetDC(Window);
  Depth = GetDeviceCaps(WindowDC, BITSPIXEL);
  if (Depth == 4 || Depth == 8) Previous = SelectPalette(WindowDC, PopupPalette, FALSE);
  ImageList_Draw(PopupImageList, 0, WindowDC, 0, 0, ILD_TRANSPARENT);
  if (Depth == 4 || Depth == 8) SelectPalette(WindowDC, Previous, TRUE);
  ReleaseDC(Window, WindowDC);
}

// The sound has ended: closes its device, releases the picture and ends the popup.
static void EndPopup(HWND Window, MCIDEVICEID Device) {
  mciSendCommandA(Device, MCI_CLOSE, 0, 0);
  ReleasePicture();
  EndDialog(Window, 0);
}

INT_PTR CALLBACK PopupDialogProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  INT_PTR Handled = TRUE;

  switch (Message) {
    case WM_ACTIVATE:
      RealizePopupPalette(Window, PopupPalette, LOWORD(WParam) != WA_INACTIVE);
      break;
    case WM_PAINT:
      PaintPopup(Window);
      break;
    case WM_ERASEBKGND:
      // The background is never painted: where the picture is white, what lay beneath
      // stays on the screen.
      break;
    case WM_INITDIALOG:
      InitPopup(Window);
      break;
    case WM_PALETTECHANGED:
      // A change the popup made itself needs nothing more.
      if ((HWND)WParam != Window) RealizePopupPalette(Window, PopupPalette, FALSE);
      break;
    case MM_MCINOTIFY:
      // Whatever the notification says, the sound is over.
      EndPopup(Window, (MCIDEVICEID)LParam);
      break;
    default:
      Handled = FALSE;
      break;
  }
  return Handled;
}
