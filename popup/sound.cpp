// sound.cpp: starting the day's sound, with notification to the popup when it ends.
#include "sound.h"

MCIERROR StartSound(HWND Window, LPCSTR Path) {
  MCI_OPEN_PARMS OpenParms = {};
  MCI_PLAY_PARMS PlayParms = {};
  MCIERROR Result;

  // Open the wave device on the sound file: by type name, not shared, no alias.
  OpenParms.lpstrDeviceType = "waveaudio";
  OpenParms.lpstrElementName = Path;
  Result = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, (DWORD_PTR)&OpenParms);
  if (Result != 0) return Result;

  // Play it from the start to the end; the popup hears of the end through MM_MCINOTIFY.
  PlayParms.dwCallback = (DWORD_PTR)Window;
  Result = mciSendCommandA(OpenParms.wDeviceID, MCI_PLAY, MCI_NOTIFY, (DWORD_PTR)&PlayParms);
  if (Result == 0) return 0;

  // The sound could not be started: give the device back and report why the play failed.
  mciSendCommandA(OpenParms.wDeviceID, MCI_CLOSE, 0, (DWORD_PTR)NULL);
  return Result;
}
