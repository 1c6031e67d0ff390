// metrics.cpp: what the layer tells about the screen: GetSystemMetrics and
// SystemParametersInfoA.
#include <windows.h>

#include "drivers/display.h"
#include "user/frame.h"

WINBASEAPI int WINAPI GetSystemMetrics(int nIndex) {
  if (nIndex == SM_CXSCREEN || nIndex == SM_CYSCREEN) {
    vek::drivers::DisplayDriver* display = vek::drivers::Display();
    if (!display) return 0;
    const SIZE size = display->ScreenSize();
    return nIndex == SM_CXSCREEN ? size.cx : size.cy;
  }
  return vek::user::FrameMetric(nIndex);
}

// Only SPI_GETWORKAREA is answered: the part of the screen that panels and docks leave
// free, in screen coordinates. 0 when there is no display or it gives no work area.
WINBASEAPI BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT, PVOID pvParam, UINT) {
  if (uiAction != SPI_GETWORKAREA || !pvParam) return FALSE;
  vek::drivers::DisplayDriver* display = vek::drivers::Display();
  RECT area{};
  if (!display || !display->WorkArea(&area)) return FALSE;
  *static_cast<RECT*>(pvParam) = area;
  return TRUE;
}
