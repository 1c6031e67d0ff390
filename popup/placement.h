// placement.h: the popup's size and position: as large as the picture, in the middle of
// the desktop's work area.
#pragma once

#include <windows.h>

// Gives the window the outer size whose client area is exactly the picture's size, and puts
// it at the screen's origin until it is centred.
void FitWindowToBitmap(HWND Window, HBITMAP Picture);

// Centres the window in the work area (the whole screen when there is none to be had),
// never letting it start left of or above the work area.
void CenterInWorkArea(HWND Window);
