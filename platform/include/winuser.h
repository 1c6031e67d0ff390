/* winuser.h: windows, messages, dialogs, painting and placement of the layer's Win32 subset
** (see windows.h).
**
** Divided into: procedures and records; messages and their parameters; styles; placement,
** metrics and show states; the functions. The resource types are in winbase.h.
*/
#ifndef VEK_WINUSER_H
#define VEK_WINUSER_H

#include "windef.h"

/* ---- Procedures and records ------------------------------------------------------------ */

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
/* Unlike a WNDPROC, which returns the message's result itself, a dialog procedure normally returns
   TRUE for a message it handled and FALSE to leave it to the default dialog handling. */
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

/* With 8-byte pointers, message ends at offset 12 and 4 bytes of padding align wParam at 16;
   lParam is at 24, time at 32, pt at 36 and lPrivate at 44, giving 48 bytes. */
typedef struct tagMSG {
  HWND hwnd;      /* window the message is for, NULL for a thread message */
  UINT message;   /* WM_* */
  WPARAM wParam;  /* first parameter */
  LPARAM lParam;  /* second parameter */
  DWORD time;     /* when it was posted, in milliseconds */
  POINT pt;       /* cursor position when it was posted */
  DWORD lPrivate; /* reserved */
} MSG, *PMSG, *LPMSG;

/* The fields end at offset 68 (8 + 4 + 16 + 4 + 4 + 32), and the pointer alignment of hdc rounds
   the size up to 72. */
typedef struct tagPAINTSTRUCT {
  HDC hdc;              /* the context to paint through */
  BOOL fErase;          /* the background still needs erasing */
  RECT rcPaint;         /* the part of the client area to repaint */
  BOOL fRestore;        /* reserved */
  BOOL fIncUpdate;      /* reserved */
  BYTE rgbReserved[32]; /* reserved */
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

/* These two asserts have no pointer-size condition, so the header compiles only where pointers are
   8 bytes. */
VEK_STATIC_ASSERT(sizeof(MSG) == 48, "MSG is 48 bytes in a 64-bit process");
VEK_STATIC_ASSERT(sizeof(PAINTSTRUCT) == 72, "PAINTSTRUCT is 72 bytes in a 64-bit process");

/* ---- Messages --------------------------------------------------------------------------- */

#define WM_NULL              0x0000
#define WM_CREATE            0x0001
#define WM_DESTROY           0x0002
#define WM_MOVE              0x0003
#define WM_SIZE              0x0005
#define WM_ACTIVATE          0x0006
#define WM_SETFOCUS          0x0007
#define WM_KILLFOCUS         0x0008
#define WM_PAINT             0x000F
#define WM_CLOSE             0x0010
#define WM_QUIT              0x0012
#define WM_ERASEBKGND        0x0014
#define WM_SHOWWINDOW        0x0018
#define WM_ACTIVATEAPP       0x001C
#define WM_SETFONT           0x0030
#define WM_NCCREATE          0x0081
#define WM_NCDESTROY         0x0082
#define WM_KEYDOWN           0x0100
#define WM_KEYUP             0x0101
#define WM_CHAR              0x0102
/* The Alt test is made on the high word of lParam: bit 29 is 0x20000000, and HIWORD turns it into
   0x2000, the value of KF_ALTDOWN. */
#define WM_SYSKEYDOWN        0x0104
#define WM_SYSKEYUP          0x0105
/* Its lParam carries the dwInitParam given to DialogBoxParamA, which is how a caller hands data to
   its dialog procedure. */
#define WM_INITDIALOG        0x0110
#define WM_COMMAND           0x0111
/* Windows keeps the low four bits of wParam for itself, so mask with 0xFFF0 before comparing with
   SC_CLOSE. */
#define WM_SYSCOMMAND        0x0112
#define WM_MOUSEMOVE         0x0200
#define WM_LBUTTONDOWN       0x0201
#define WM_LBUTTONUP         0x0202
#define WM_RBUTTONDOWN       0x0204
#define WM_RBUTTONUP         0x0205
#define WM_QUERYNEWPALETTE   0x030F
#define WM_PALETTEISCHANGING 0x0310
/* wParam names the window that realized its palette. A window that answers by realizing its own
   must skip messages it caused itself, or the two steps trigger each other endlessly. */
#define WM_PALETTECHANGED    0x0311
/* Private messages start here. MM_MCINOTIFY (0x03B9) lies below, so a private number cannot
   collide with it. */
#define WM_USER              0x0400

/* WM_ACTIVATE: the low word of wParam. */
#define WA_INACTIVE    0
#define WA_ACTIVE      1
#define WA_CLICKACTIVE 2

/* WM_SYSCOMMAND: wParam. */
#define SC_CLOSE 0xF060

/* Dialog command identifiers (WM_COMMAND, the low word of wParam). */
#define IDOK     1
#define IDCANCEL 2

/* Virtual keys. */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK    0x08
#define VK_TAB     0x09
#define VK_RETURN  0x0D
#define VK_SHIFT   0x10
#define VK_CONTROL 0x11
#define VK_MENU    0x12
#define VK_ESCAPE  0x1B
#define VK_SPACE   0x20
#define VK_F4      0x73

/* WM_SYSKEYDOWN: bit 29 of lParam says Alt was held. */
#define KF_ALTDOWN 0x2000

/* ---- Styles ----------------------------------------------------------------------------- */

#define WS_OVERLAPPED   0x00000000
/* This is the sign bit of a LONG, so GetWindowLongA returns a popup's style as a negative number;
   convert it to DWORD before comparing or shifting. */
#define WS_POPUP        0x80000000
#define WS_CHILD        0x40000000
#define WS_MINIMIZE     0x20000000
#define WS_VISIBLE      0x10000000
#define WS_DISABLED     0x08000000
#define WS_CLIPSIBLINGS 0x04000000
#define WS_CLIPCHILDREN 0x02000000
#define WS_MAXIMIZE     0x01000000
/* Two bits, so test for a caption with (style & WS_CAPTION) == WS_CAPTION; a window with only
   WS_BORDER gives 0x00800000, which is nonzero too. */
#define WS_CAPTION      0x00C00000 /* WS_BORDER | WS_DLGFRAME */
#define WS_BORDER       0x00800000
#define WS_DLGFRAME     0x00400000
#define WS_VSCROLL      0x00200000
#define WS_HSCROLL      0x00100000
#define WS_SYSMENU      0x00080000
#define WS_THICKFRAME   0x00040000
#define WS_GROUP        0x00020000
#define WS_TABSTOP      0x00010000
/* Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP: the meaning depends on
   whether the style belongs to a framed window or to a control in a dialog. */
#define WS_MINIMIZEBOX  0x00020000
#define WS_MAXIMIZEBOX  0x00010000
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

/* Extended styles form a separate word (dwExStyle, GWL_EXSTYLE) and must not be mixed with WS_*
   bits: 0x00010000 is WS_EX_CONTROLPARENT here but WS_TABSTOP there. */
#define WS_EX_DLGMODALFRAME 0x00000001
#define WS_EX_TOPMOST       0x00000008
#define WS_EX_TRANSPARENT   0x00000020
#define WS_EX_TOOLWINDOW    0x00000080
#define WS_EX_WINDOWEDGE    0x00000100
#define WS_EX_CLIENTEDGE    0x00000200
#define WS_EX_CONTROLPARENT 0x00010000
#define WS_EX_STATICEDGE    0x00020000
#define WS_EX_APPWINDOW     0x00040000
#define WS_EX_NOACTIVATE    0x08000000

/* Dialog styles occupy the low 16 bits of the ordinary style word, below the WS_* bits, so both
   kinds can be combined in one value. */
#define DS_ABSALIGN      0x0001
#define DS_SYSMODAL      0x0002
#define DS_3DLOOK        0x0004
#define DS_FIXEDSYS      0x0008
#define DS_NOFAILCREATE  0x0010
#define DS_LOCALEDIT     0x0020
#define DS_SETFONT       0x0040
#define DS_MODALFRAME    0x0080
#define DS_NOIDLEMSG     0x0100
#define DS_SETFOREGROUND 0x0200
#define DS_CONTROL       0x0400
#define DS_CENTER        0x0800
#define DS_CENTERMOUSE   0x1000
#define DS_CONTEXTHELP   0x2000

#define GWL_STYLE   (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID      (-12)

/* ---- Placement, metrics, show states ---------------------------------------------------- */

#define SWP_NOSIZE        0x0001
#define SWP_NOMOVE        0x0002
#define SWP_NOZORDER      0x0004
#define SWP_NOREDRAW      0x0008
#define SWP_NOACTIVATE    0x0010
/* Needed after a change of frame styles, since the window otherwise keeps its cached frame
   measurements. */
#define SWP_FRAMECHANGED  0x0020
#define SWP_SHOWWINDOW    0x0040
#define SWP_HIDEWINDOW    0x0080
#define SWP_NOCOPYBITS    0x0100
#define SWP_NOOWNERZORDER 0x0200

/* Equal to NULL, so SetWindowPos with a NULL hWndInsertAfter raises the window to the top unless
   SWP_NOZORDER is given. */
#define HWND_TOP       ((HWND)0)
#define HWND_BOTTOM    ((HWND)1)
#define HWND_TOPMOST   ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

#define SPI_GETWORKAREA 0x0030

#define SM_CXSCREEN     0
#define SM_CYSCREEN     1
#define SM_CYCAPTION    4
#define SM_CXBORDER     5
#define SM_CYBORDER     6
#define SM_CXDLGFRAME   7
#define SM_CYDLGFRAME   8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXFRAME      32
#define SM_CYFRAME      33
#define SM_CXSIZEFRAME  SM_CXFRAME
#define SM_CYSIZEFRAME  SM_CYFRAME
#define SM_CYSMCAPTION  51

/* WinMain's show state: the one a program gets when it is started with none named. */
#define SW_SHOWDEFAULT 10

/* ---- Functions -------------------------------------------------------------------------- */

/* Window state and placement. */
WINBASEAPI LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
/* Rewrites a client rectangle in place as the window rectangle around it. Left and top can become
   negative, so take the window's size from right - left and bottom - top. */
WINBASEAPI BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
WINBASEAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
WINBASEAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                    UINT uFlags);
/* Reports screen coordinates, whereas GetClientRect reports client coordinates with left and top
   at 0; the two cannot be compared directly. */
WINBASEAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
WINBASEAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
WINBASEAPI BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
WINBASEAPI int WINAPI GetSystemMetrics(int nIndex);
WINBASEAPI BOOL WINAPI IsWindow(HWND hWnd);
WINBASEAPI BOOL WINAPI IsWindowVisible(HWND hWnd);
WINBASEAPI BOOL WINAPI DestroyWindow(HWND hWnd);
WINBASEAPI HWND WINAPI GetActiveWindow(void);

/* Painting and device contexts. */
WINBASEAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
WINBASEAPI HDC WINAPI GetDC(HWND hWnd);
WINBASEAPI HDC WINAPI GetWindowDC(HWND hWnd);
WINBASEAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
/* Validates the update region, which GetDC does not do; a WM_PAINT handler that skips it keeps
   receiving WM_PAINT. Pair it with EndPaint, and GetDC or GetWindowDC with ReleaseDC. */
WINBASEAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
WINBASEAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

/* Messages. */
WINBASEAPI BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WINBASEAPI LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Call it before DispatchMessageA in the message loop: it derives WM_CHAR from key-down messages
   and leaves the message itself unchanged. */
WINBASEAPI BOOL WINAPI TranslateMessage(const MSG* lpMsg);
WINBASEAPI LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
WINBASEAPI void WINAPI PostQuitMessage(int nExitCode);
WINBASEAPI LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

/* Dialogs. */
WINBASEAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* nResult becomes the return value of DialogBoxParamA. Use this rather than DestroyWindow to
   finish a modal dialog, because it also ends the dialog's message loop. */
WINBASEAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
/* Meant for the window procedure of a private dialog class. It calls the dialog procedure itself,
   so calling it from a DLGPROC would recurse. */
WINBASEAPI LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

#endif
