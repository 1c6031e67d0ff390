// settings.cpp: the settings store. Each read opens its chain of keys afresh from
// HKEY_CURRENT_USER, asking only to query values, reads into fixed buffers without asking
// for the value's type, and closes every key it opened, innermost first.
#include <windows.h>

#include "settings.h"

const CHAR ProductKeyName[] = "Software\\Torvelin\\Quillory";
const CHAR ProgramKeyName[] = "Vek";
static const CHAR StartDateKeyName[] = "LastDate";

CHAR PicturePath[MAX_PATH];
CHAR SoundPath[MAX_PATH];
DWORD DayCount;
FILETIME StartDate;

// A path read into a full buffer must hold its NUL somewhere: 260 bytes without one are
// not a path the popup could use.
static int HoldsNul(const CHAR* Buffer) {
  int Index;

  for (Index = 0; Index < MAX_PATH; Index++)
    if (Buffer[Index] == '\0') return 1;
  return 0;
}

DWORD ReadState(void) {
  HKEY ProductKey;
  DWORD State = 0;  // zero first, so that data shorter than 4 bytes read zero-extended
  DWORD Size;
  DWORD Result = 0;

  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProductKeyName, 0, KEY_QUERY_VALUE, &ProductKey) != ERROR_SUCCESS)
    return 0;

  Size = sizeof(State);
  if (RegQueryValueExA(ProductKey, "State", NULL, NULL, (LPBYTE)&State, &Size) == ERROR_SUCCESS)
    Result = State;

  RegCloseKey(ProductKey);
  return Result;
}

int ReadStartDate(void) {
  HKEY ProductKey;
  HKEY ProgramKey;
  HKEY StartDateKey;
  DWORD Low = 0;  // zero first, so that data shorter than 4 bytes read zero-extended
  DWORD High = 0;
  DWORD Size;
  int Result = 0;

  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProductKeyName, 0, KEY_QUERY_VALUE, &ProductKey) != ERROR_SUCCESS)
    return 0;
  if (RegOpenKeyExA(ProductKey, ProgramKeyName, 0, KEY_QUERY_VALUE, &ProgramKey) != ERROR_SUCCESS) {
    RegCloseKey(ProductKey);
    return 0;
  }
  if (RegOpenKeyExA(ProgramKey, StartDateKeyName, 0, KEY_QUERY_VALUE, &StartDateKey) != ERROR_SUCCESS) {
    RegCloseKey(ProgramKey);
    RegCloseKey(ProductKey);
    return 0;
  }

  Size = sizeof(Low);
  if (RegQueryValueExA(StartDateKey, "Low", NULL, NULL, (LPBYTE)&Low, &Size) == ERROR_SUCCESS) {
    Size = sizeof(High);
    if (RegQueryValueExA(StartDateKey, "High", NULL, NULL, (LPBYTE)&High, &Size) == ERROR_SUCCESS) {
      // Both halves or neither: the start date is never half updated.
      StartDate.dwLowDateTime = Low;
      StartDate.dwHighDateTime = High;
      Result = 1;
    }
  }

  RegCloseKey(StartDateKey);
  RegCloseKey(ProgramKey);
  RegCloseKey(ProductKey);
  return Result;
}

int ReadDayCount(void) {
  HKEY ProductKey;
  HKEY ProgramKey;
  DWORD Size;
  int Result;

  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProductKeyName, 0, KEY_QUERY_VALUE, &ProductKey) != ERROR_SUCCESS)
    return 0;
  if (RegOpenKeyExA(ProductKey, ProgramKeyName, 0, KEY_QUERY_VALUE, &ProgramKey) != ERROR_SUCCESS) {
    RegCloseKey(ProductKey);
    return 0;
  }

  Size = sizeof(DayCount);
  Result = RegQueryValueExA(ProgramKey, "NoDays", NULL, NULL, (LPBYTE)&DayCount, &Size) == ERROR_SUCCESS;

  RegCloseKey(ProgramKey);
  RegCloseKey(ProductKey);
  return Result;
}

int ReadEntryFiles(int EntryNumber) {
  HKEY ProductKey;
  HKEY ProgramKey;
  HKEY EntryKey;
  CHAR EntryKeyName[12];  // "-2147483648" and its NUL fill it exactly
  DWORD Size;
  int Result = 0;

  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProductKeyName, 0, KEY_QUERY_VALUE, &ProductKey) != ERROR_SUCCESS)
    return 0;
  if (RegOpenKeyExA(ProductKey, ProgramKeyName, 0, KEY_QUERY_VALUE, &ProgramKey) != ERROR_SUCCESS) {
    RegCloseKey(ProductKey);
    return 0;
  }
  wsprintfA(EntryKeyName, "%d", EntryNumber);
  if (RegOpenKeyExA(ProgramKey, EntryKeyName, 0, KEY_QUERY_VALUE, &EntryKey) != ERROR_SUCCESS) {
    RegCloseKey(ProgramKey);
    RegCloseKey(ProductKey);
    return 0;
  }

  Size = MAX_PATH;
  if (RegQueryValueExA(EntryKey, "Picture", NULL, NULL, (LPBYTE)PicturePath, &Size) == ERROR_SUCCESS &&
      HoldsNul(PicturePath)) {
    Size = MAX_PATH;
    if (RegQueryValueExA(EntryKey, "Sound", NULL, NULL, (LPBYTE)SoundPath, &Size) == ERROR_SUCCESS &&
        HoldsNul(SoundPath))
      Result = 1;
  }

  RegCloseKey(EntryKey);
  RegCloseKey(ProgramKey);
  RegCloseKey(ProductKey);
  return Result;
}
