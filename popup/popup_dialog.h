// popup_dialog.h: the popup's dialog procedure and the picture's handles it owns.
#pragma once

#include <windows.h>
#include <commctrl.h>

// The picture and what is drawn from it: made while the popup is set up, released when the
// sound has ended (and NULL again from then on).
extern HBITMAP PopupBitmap;        // the picture, loaded as a DIB section
extern HPALETTE PopupPalette;      // the palette built from the picture's colours
extern HIMAGELIST PopupImageList;  // one masked image of the picture's size

// The procedure of dialog 101: shows the picture while the sound plays, and ends the
// popup when the sound has ended.
INT_PTR CALLBACK PopupDialogProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
