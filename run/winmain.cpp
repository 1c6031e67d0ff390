// winmain.cpp: the program's entry. Three gates in a fixed order, each ending the run when
// it fails: the switch, the once-a-day stamp and today's entry; then the popup, which ends
// itself when its sound has played. The exit code is always 0.
#include <windows.h>

#include "daily.h"
#include "popup_dialog.h"
#include "resource.h"
#include "settings.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
  if (ReadState() != 1) return 0;
  if (!CheckAndStampDay()) return 0;
  if (!SelectTodaysEntry()) return 0;

  DialogBoxParamA(hInstance, MAKEINTRESOURCE(IDD_POPUP), NULL, PopupDialogProc, 0);
  return 0;
}
