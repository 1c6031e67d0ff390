/* winbase.h: the kernel part of the layer's Win32 subset: the program's entry function,
** the module handle, the clock and its calendar conversions, the resources of a module,
** and wsprintfA.
*/
#ifndef VEK_WINBASE_H
#define VEK_WINBASE_H

#include "windef.h"

#define WINAPIV

/* Calendar fields of an instant, in the Gregorian calendar extended back to 1601. */
typedef struct _SYSTEMTIME {
  WORD wYear;         /* 1601 to 30827 */
  WORD wMonth;        /* 1 (January) to 12 */
  WORD wDayOfWeek;    /* 0 (Sunday) to 6; ignored on input */
  WORD wDay;          /* 1 to 31 */
  WORD wHour;         /* 0 to 23 */
  WORD wMinute;       /* 0 to 59 */
  WORD wSecond;       /* 0 to 59 */
  WORD wMilliseconds; /* 0 to 999 */
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;
typedef const SYSTEMTIME* LPCSYSTEMTIME;
VEK_STATIC_ASSERT(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is 16 bytes");

/* The program's entry function, which the layer's start-up calls. */
WINBASEAPI int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

/* The module handle of the running program (lpModuleName NULL); other names fail. */
WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);

/* The clock: the current time in UTC, and the conversions between fields and counts. */
WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);

/* Formats into lpOut, which receives at most 1024 bytes: up to 1023 characters and the
** NUL. Returns the number of characters stored, without the NUL. */
WINBASEAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);

/* Resource types, as integer identifiers. */
#define RT_ICON       MAKEINTRESOURCE(3)
#define RT_DIALOG     MAKEINTRESOURCE(5)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION    MAKEINTRESOURCE(16)

/* The resources of a module. */
WINBASEAPI HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL hResData);
WINBASEAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);

#endif
