// dialog.cpp: modal dialogs from the module's templates.
#include <windows.h>

// Not yet able to build a dialog: the call fails as for a missing template.
WINBASEAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { return -1; }
