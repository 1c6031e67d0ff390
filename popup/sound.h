// sound.h: starting the day's sound.
#pragma once

#include <windows.h>
#include <mmsystem.h>

// Starts the sound file at Path on the "waveaudio" device and asks for MM_MCINOTIFY to be
// posted to Window when it has played. Returns 0 when it plays, otherwise the error of the
// first command that failed, with no device left open.
MCIERROR StartSound(HWND Window, LPCSTR Path);
