// daily.cpp: the once-a-day gate and the choice of today's entry. Every date is UTC: the
// day begins at 00:00 UTC, whatever the local time zone.
#include <windows.h>

#include "daily.h"
#include "settings.h"

int CheckAndStampDay(void) {
  HKEY ProductKey;
  HKEY ProgramKey;
  DWORD Stamp = 0;  // a missing Day, or one too long to read, counts as no day at all
  DWORD Today;
  DWORD Size;
  SYSTEMTIME Now;
  int Result = 1;

  // A stamp that cannot be reached with full access lets every run through.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProductKeyName, 0, KEY_ALL_ACCESS, &ProductKey) != ERROR_SUCCESS)
    return 1;
  if (RegOpenKeyExA(ProductKey, ProgramKeyName, 0, KEY_ALL_ACCESS, &ProgramKey) != ERROR_SUCCESS) {
    RegCloseKey(ProductKey);
    return 1;
  }

  Size = sizeof(Stamp);
  RegQueryValueExA(ProgramKey, "Day", NULL, NULL, (LPBYTE)&Stamp, &Size);
  GetSystemTime(&Now);

  // Only the day of the month is kept, so only it is compared.
  if (LOWORD(Stamp) == Now.wDay) {
    Result = 0;
  } else {
    Today = Now.wDay;
    RegSetValueExA(ProgramKey, "Day", 0, REG_DWORD, (const BYTE*)&Today, sizeof(Today));
  }

  RegCloseKey(ProgramKey);
  RegCloseKey(ProductKey);
  return Result;
}

int SelectTodaysEntry(void) {
  // Zero first: a start date or a difference too large to convert leaves the fields it
  // could not fill at zero, which match no date, so the same-date test goes on and the
  // entry is the last one (or entry 0 when the number of entries cannot be read).
  SYSTEMTIME Now = {};
  SYSTEMTIME Start = {};
  SYSTEMTIME Elapsed = {};
  FILETIME NowCount = {};
  FILETIME Difference;
  DWORD Limit;
  int EntryNumber = 0;

  if (!ReadStartDate()) return 0;

  GetSystemTime(&Now);
  FileTimeToSystemTime(&StartDate, &Start);

  // Nothing is shown on the start date itself, at any hour.
  if (Now.wDay == Start.wDay && Now.wMonth == Start.wMonth && Now.wYear == Start.wYear) return 0;

  // The time since the start date, read as an instant counted from 1 January 1601:
  // while it is under 31 days, its day of the month is 1 + the whole days elapsed.
  SystemTimeToFileTime(&Now, &NowCount);
  Difference.dwLowDateTime = NowCount.dwLowDateTime - StartDate.dwLowDateTime;
  Difference.dwHighDateTime = NowCount.dwHighDateTime - StartDate.dwHighDateTime -
                              (NowCount.dwLowDateTime < StartDate.dwLowDateTime ? 1 : 0);
  FileTimeToSystemTime(&Difference, &Elapsed);

  // One entry per day from the first whole day on; the last entry then stays.
  if (ReadDayCount()) {
    if (Elapsed.wMonth == 1 && Elapsed.wYear == 1601) {
      Limit = (DayCount & 0xFFFF) + 1;
      if ((int)Elapsed.wDay > (int)Limit)
        EntryNumber = (int)(DayCount - 1);
      else
        EntryNumber = Elapsed.wDay - 2;
    } else {
      EntryNumber = (int)(DayCount - 1);
    }
  }

  return ReadEntryFiles(EntryNumber);
}
