// settings.h: the program's settings in the current user's registry, and the process-wide
// variables that receive what is read.
//
// Layout under HKEY_CURRENT_USER:
//   Software\Torvelin\Quillory            State (the switch: exactly 1 is on)
//     Vek                                 Day (the day stamp), NoDays (the number of entries)
//       LastDate                          Low, High (the start date, a FILETIME)
//       0, 1, ..., -1 (entry subkeys)     Picture, Sound (the entry's file paths)
#pragma once

#include <windows.h>

// Key names, opened one below the other from HKEY_CURRENT_USER.
extern const CHAR ProductKeyName[];  // "Software\Torvelin\Quillory"
extern const CHAR ProgramKeyName[];  // "Vek", below the product key

// Filled by the reads below, each at most once per run, from a zero start.
extern CHAR PicturePath[MAX_PATH];  // the entry's Picture, ending in a NUL
extern CHAR SoundPath[MAX_PATH];    // the entry's Sound, ending in a NUL
extern DWORD DayCount;              // NoDays as stored
extern FILETIME StartDate;          // Low and High of LastDate

// The switch as stored, or 0 when it cannot be read.
DWORD ReadState(void);
// 1 when Low and High were both read into StartDate, else 0.
int ReadStartDate(void);
// 1 when NoDays was read into DayCount, else 0.
int ReadDayCount(void);
// 1 when the entry's Picture and Sound were both read into PicturePath and SoundPath.
int ReadEntryFiles(int EntryNumber);
