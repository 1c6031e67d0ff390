// placement.cpp: sizing the popup to its picture and centring it in the work area.
#include <windows.h>

#include "placement.h"

void FitWindowToBitmap(HWND Window, HBITMAP Picture) {
  BITMAP Description = {};  // stays 0 x 0 when the picture could not be loaded
  RECT Rectangle;
  LONG ExStyle;
  LONG Style;

  GetObjectA(Picture, sizeof(Description), &Description);

  // The client area the picture needs, grown to the window's outer size.
  Rectangle.left = 0;
  Rectangle.top = 0;
  Rectangle.right = Description.bmWidth;
  Rectangle.bottom = Description.bmHeight;
  ExStyle = GetWindowLongA(Window, GWL_EXSTYLE);
  Style = GetWindowLongA(Window, GWL_STYLE);
  AdjustWindowRectEx(&Rectangle, (DWORD)Style, FALSE, (DWORD)ExStyle);

  // At the origin for now: CenterInWorkArea gives the final position.
  MoveWindow(Window, 0, 0, Rectangle.right - Rectangle.left, Rectangle.bottom - Rectangle.top, TRUE);
}

void CenterInWorkArea(HWND Window) {
  RECT Outer = {};  // stays empty should the window be gone
  RECT Work;
  LONG Width;
  LONG Height;
  LONG Margin;
  LONG X;
  LONG Y;

  GetWindowRect(Window, &Outer);
  Width = Outer.right - Outer.left;
  Height = Outer.bottom - Outer.top;

  // Without a work area, the whole primary screen.
  if (SystemParametersInfoA(SPI_GETWORKAREA, 16, &Work, 0) == 0) {
    Work.left = 0;
    Work.top = 0;
    Work.right = GetSystemMetrics(SM_CXSCREEN);
    Work.bottom = GetSystemMetrics(SM_CYSCREEN);
  }

  // Half the spare room on each side; a window too large for the work area starts at its
  // left or top edge.
  Margin = (Work.right - Work.left) - Width;
  X = Work.left + Margin / 2;
  if (X < Work.left) {
    X = Work.left;
  }
  Margin = (Work.bottom - Work.top) - Height;
  Y = Work.top + Margin / 2;
  if (Y < Work.top) {
    Y = Work.top;
  }

  SetWindowPos(Window, NULL, X, Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
