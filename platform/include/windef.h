/* windef.h: the base types of the layer's Win32 subset.
**
** The types keep the widths they have for a 64-bit Windows program (LLP64): LONG, DWORD,
** UINT, BOOL and INT are 32 bits whatever the host's long is; handles and the message
** parameters are pointer-sized. The static asserts at the end guard the record sizes that
** files, resources and callers depend on.
*/
#ifndef VEK_WINDEF_H
#define VEK_WINDEF_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define WINBASEAPI extern "C"
#else
#define WINBASEAPI extern
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY

#ifndef NULL
#define NULL 0
#endif
#define TRUE     1
#define FALSE    0
#define MAX_PATH 260

/* Integers, with their Windows widths. */
typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef uint16_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;

/* Pointer-sized integers. */
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

/* Pointers. */
typedef void *PVOID, *LPVOID;
typedef const void* LPCVOID;
typedef CHAR *PSTR, *LPSTR;
typedef const CHAR *PCSTR, *LPCSTR;
typedef BYTE *PBYTE, *LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD *PDWORD, *LPDWORD;
typedef LONG *PLONG, *LPLONG;
typedef WORD* LPWORD;
typedef BOOL* LPBOOL;

/* Handles: distinct types so that one kind cannot be passed for another by mistake. */
typedef void* HANDLE;
#define DECLARE_HANDLE(name) \
  struct name##__ {          \
    int unused;              \
  };                         \
  typedef struct name##__* name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HRSRC);
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HINSTANCE HMODULE;
typedef HKEY* PHKEY;

typedef struct tagRECT {
  LONG left;   /* x of the left edge */
  LONG top;    /* y of the top edge */
  LONG right;  /* x just past the right edge */
  LONG bottom; /* y just past the bottom edge */
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;

/* An instant: 100-nanosecond intervals since 1 January 1601 00:00 UTC, low half first. */
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

#define MAKEWORD(lo, hi) \
  ((WORD)(((BYTE)((DWORD_PTR)(lo)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(hi)&0xff))) << 8))
#define MAKELONG(lo, hi) \
  ((LONG)(((WORD)((DWORD_PTR)(lo)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(hi)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))

/* Integer resource identifiers: the number in the low word of a pointer. */
#define IS_INTRESOURCE(r)   ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE     MAKEINTRESOURCEA

#ifdef __cplusplus
#define VEK_STATIC_ASSERT static_assert
#else
#define VEK_STATIC_ASSERT _Static_assert
#endif
VEK_STATIC_ASSERT(sizeof(LONG) == 4, "LONG is 32 bits");
VEK_STATIC_ASSERT(sizeof(DWORD) == 4, "DWORD is 32 bits");
VEK_STATIC_ASSERT(sizeof(UINT) == 4, "UINT is 32 bits");
VEK_STATIC_ASSERT(sizeof(BOOL) == 4, "BOOL is 32 bits");
VEK_STATIC_ASSERT(sizeof(WORD) == 2, "WORD is 16 bits");
VEK_STATIC_ASSERT(sizeof(WPARAM) == sizeof(void*), "WPARAM is pointer-sized");
VEK_STATIC_ASSERT(sizeof(LPARAM) == sizeof(void*), "LPARAM is pointer-sized");
VEK_STATIC_ASSERT(sizeof(LRESULT) == sizeof(void*), "LRESULT is pointer-sized");
VEK_STATIC_ASSERT(sizeof(HWND) == sizeof(void*), "handles are pointer-sized");
VEK_STATIC_ASSERT(sizeof(RECT) == 16, "RECT is 16 bytes");
VEK_STATIC_ASSERT(sizeof(POINT) == 8, "POINT is 8 bytes");
VEK_STATIC_ASSERT(sizeof(FILETIME) == 8, "FILETIME is 8 bytes");

#endif
