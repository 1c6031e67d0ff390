// popup_dialog.cpp: the popup's dialog procedure.
#include "popup/popup_dialog.h"

HBITMAP PopupBitmap = NULL;
HPALETTE PopupPalette = NULL;
HIMAGELIST PopupImageList = NULL;

INT_PTR CALLBACK PopupDialogProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    (void)Window;
    (void)Message;
    (void)WParam;
    (void)LParam;
    return FALSE;
}
