// journal.cpp: the wrappers behind journal.h. Each notes its call after making it, so a
// call noted has had its effect.
#include "journal.h"

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace vek::testing {
namespace {

// A call to a wrapped platform function lands in its __wrap_ function below, which makes the
// __real_ call and hands result and arguments to Note, which appends them to one shared vector.
// Tests read that vector through Journal, JournalSize and WaitForJournal and empty it with
// ClearJournal. The mutex guards each access to the vector but is never held during a real call,
// so a real function that blocks or itself calls a wrapped one cannot deadlock here. Such an inner
// call is noted before the outer one.
std::mutex mutex;
std::vector<Call> calls;

// Hands the result back unchanged, so a wrapper can note and return in one expression; the __real_
// call is then an argument of Note and finishes before the lock is taken.
template <class... A>
std::uintptr_t Note(const char* function, std::uintptr_t result, A... arguments) {
  std::lock_guard lock(mutex);
  calls.push_back({function, {(std::uintptr_t)(arguments)...}, result});
  return result;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Call& call) {
  out << call.function << "(";
  for (std::size_t i = 0; i < call.arguments.size(); ++i)
    out << (i ? ", " : "") << std::hex << "0x" << call.arguments[i];
  // std::hex sticks to the stream, so decimal is restored for whatever the test prints next.
  return out << ") = 0x" << call.result << std::dec;
}

// Returns a copy, so the caller can walk it while other threads go on noting calls.
std::vector<Call> Journal() {
  std::lock_guard lock(mutex);
  return calls;
}

std::size_t JournalSize() {
  std::lock_guard lock(mutex);
  return calls.size();
}

void ClearJournal() {
  std::lock_guard lock(mutex);
  calls.clear();
}

// Polls with a fresh copy of the whole journal, so calls noted before the wait count too. No lock
// is held while `done` runs.
bool WaitForJournal(const std::function<bool(const std::vector<Call>&)>& done) {
  // 20000 sleeps of at least 1 ms each give a limit of 20 seconds or more.
  for (int i = 0; i < 20000; ++i) {
    if (done(Journal())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace vek::testing

using vek::testing::Note;
using U = std::uintptr_t;

extern "C" {
// The linker matches these by name alone, so each signature must be kept equal to the platform
// header's by hand.
HANDLE __real_LoadImageA(HINSTANCE, LPCSTR, UINT, int, int, UINT);
int __real_GetObjectA(HANDLE, int, LPVOID);
BOOL __real_DeleteObject(HGDIOBJ);
HDC __real_GetDC(HWND);
int __real_ReleaseDC(HWND, HDC);
HDC __real_BeginPaint(HWND, LPPAINTSTRUCT);
BOOL __real_EndPaint(HWND, const PAINTSTRUCT*);
HPALETTE __real_SelectPalette(HDC, HPALETTE, BOOL);
UINT __real_RealizePalette(HDC);
BOOL __real_EndDialog(HWND, INT_PTR);
void __real_InitCommonControls(void);
HIMAGELIST __real_ImageList_Create(int, int, UINT, int, int);
int __real_ImageList_AddMasked(HIMAGELIST, HBITMAP, COLORREF);
BOOL __real_ImageList_Draw(HIMAGELIST, int, HDC, int, int, UINT);
BOOL __real_ImageList_Remove(HIMAGELIST, int);
BOOL __real_ImageList_Destroy(HIMAGELIST);
MCIERROR __real_mciSendCommandA(MCIDEVICEID, UINT, DWORD_PTR, DWORD_PTR);

HANDLE __wrap_LoadImageA(HINSTANCE m, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  HANDLE h = __real_LoadImageA(m, name, type, cx, cy, flags);
  // The name is noted as 0 whatever was passed, which keeps the type at index 2 and the sizes at 3
  // and 4.
  Note("LoadImageA", (U)h, (U)m, U{0}, type, (U)cx, (U)cy, flags);
  return h;
}
int __wrap_GetObjectA(HANDLE h, int size, LPVOID out) {
  const int r = __real_GetObjectA(h, size, out);
  Note("GetObjectA", (U)r, (U)h, (U)size);
  return r;
}
BOOL __wrap_DeleteObject(HGDIOBJ h) { return (BOOL)Note("DeleteObject", (U)__real_DeleteObject(h), (U)h); }
HDC __wrap_GetDC(HWND w) { return (HDC)Note("GetDC", (U)__real_GetDC(w), (U)w); }
int __wrap_ReleaseDC(HWND w, HDC dc) {
  return (int)Note("ReleaseDC", (U)__real_ReleaseDC(w, dc), (U)w, (U)dc);
}
HDC __wrap_BeginPaint(HWND w, LPPAINTSTRUCT ps) {
  return (HDC)Note("BeginPaint", (U)__real_BeginPaint(w, ps), (U)w);
}
BOOL __wrap_EndPaint(HWND w, const PAINTSTRUCT* ps) {
  return (BOOL)Note("EndPaint", (U)__real_EndPaint(w, ps), (U)w);
}
HPALETTE __wrap_SelectPalette(HDC dc, HPALETTE p, BOOL background) {
  return (HPALETTE)Note("SelectPalette", (U)__real_SelectPalette(dc, p, background), (U)dc, (U)p,
                        (U)background);
}
UINT __wrap_RealizePalette(HDC dc) {
  return (UINT)Note("RealizePalette", (U)__real_RealizePalette(dc), (U)dc);
}
BOOL __wrap_EndDialog(HWND w, INT_PTR code) {
  return (BOOL)Note("EndDialog", (U)__real_EndDialog(w, code), (U)w, (U)code);
}
void __wrap_InitCommonControls(void) {
  __real_InitCommonControls();
  Note("InitCommonControls", 0);
}
HIMAGELIST __wrap_ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  return (HIMAGELIST)Note("ImageList_Create", (U)__real_ImageList_Create(cx, cy, flags, initial, grow), (U)cx,
                          (U)cy, flags, (U)initial, (U)grow);
}
// A result of -1 is widened with its sign, so the journal holds all one bits, and the cast back to
// int gives -1 again.
int __wrap_ImageList_AddMasked(HIMAGELIST l, HBITMAP b, COLORREF mask) {
  return (int)Note("ImageList_AddMasked", (U)__real_ImageList_AddMasked(l, b, mask), (U)l, (U)b, mask);
}
BOOL __wrap_ImageList_Draw(HIMAGELIST l, int i, HDC dc, int x, int y, UINT style) {
  return (BOOL)Note("ImageList_Draw", (U)__real_ImageList_Draw(l, i, dc, x, y, style), (U)l, (U)i, (U)dc,
                    (U)x, (U)y, style);
}
BOOL __wrap_ImageList_Remove(HIMAGELIST l, int i) {
  return (BOOL)Note("ImageList_Remove", (U)__real_ImageList_Remove(l, i), (U)l, (U)i);
}
BOOL __wrap_ImageList_Destroy(HIMAGELIST l) {
  return (BOOL)Note("ImageList_Destroy", (U)__real_ImageList_Destroy(l), (U)l);
}
// MCI returns 0 for success, so here a non-zero result marks the failed call.
MCIERROR __wrap_mciSendCommandA(MCIDEVICEID id, UINT command, DWORD_PTR flags, DWORD_PTR block) {
  const MCIERROR r = __real_mciSendCommandA(id, command, flags, block);
  // Parameter blocks are not kept; only whether there was one.
  Note("mciSendCommandA", r, id, command, flags, U{block != 0});
  return r;
}
}
