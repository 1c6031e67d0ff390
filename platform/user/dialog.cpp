// dialog.cpp: modal dialogs from the module's templates: DialogBoxParamA, EndDialog, the
// modal loop with the dialog keyboard, and the default dialog procedure DefDlgProcA.
//
// Sizes in a template are dialog units, converted with the base units of the template's
// font: 6 x 13 pixels for an 8-point font at 96 dots per inch (the average character width
// and the line height of the classic dialog font), scaled with the point size; a template
// without a font uses the system font's 8 x 16. The window of a dialog gets the template's
// style and extended style (DS_MODALFRAME adds WS_EX_DLGMODALFRAME), is made hidden, and is
// shown once WM_INITDIALOG has returned, unless the procedure ended the dialog there.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "gdi/pixels.h"
#include "kernel/no_throw.h"
#include "user/activation.h"
#include "user/dialog_template.h"
#include "user/display_state.h"
#include "user/messages.h"
#include "user/paint.h"
#include "user/window.h"

namespace vek::user {
namespace {

// The colour the default processing erases a dialog's background with.
constexpr COLORREF kDialogColour = RGB(0xF0, 0xF0, 0xF0);

struct BaseUnits {
  int x = 8;   // pixels per 4 horizontal dialog units
  int y = 16;  // pixels per 8 vertical dialog units
};

BaseUnits BaseUnitsOf(const DialogTemplate& t) {
  if (!t.has_font || t.point_size == 0) return BaseUnits{};
  const int points = std::min<int>(t.point_size, 144);
  return BaseUnits{std::max(1, (6 * points + 4) / 8), std::max(1, (13 * points + 4) / 8)};
}

// value * base / per, rounded to the nearest pixel, halves away from zero.
LONG ToPixels(SHORT value, int base, int per) {
  const std::int64_t scaled = std::int64_t{value} * base;
  return static_cast<LONG>(scaled >= 0 ? (scaled + per / 2) / per : -((-scaled + per / 2) / per));
}

std::optional<std::span<const std::uint8_t>> FindTemplate(HINSTANCE instance, LPCSTR name) {
  const HRSRC found = FindResourceA(instance, name, RT_DIALOG);
  if (!found) return std::nullopt;
  const HGLOBAL loaded = LoadResource(instance, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(instance, found);
  if (!bytes || size == 0) return std::nullopt;
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), size);
}

// The outer rectangle of the dialog's window: the template's client area grown by the
// frame, at the template's position or centred in the work area.
RECT DialogBounds(const DialogTemplate& t, DWORD style, DWORD ex_style) {
  const BaseUnits units = BaseUnitsOf(t);
  RECT r{ToPixels(t.x, units.x, 4), ToPixels(t.y, units.y, 8), 0, 0};
  r.right = r.left + ToPixels(t.cx, units.x, 4);
  r.bottom = r.top + ToPixels(t.cy, units.y, 8);
  AdjustWindowRectEx(&r, style, t.has_menu, ex_style);
  if (!(style & DS_CENTER)) return r;

  RECT work{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, sizeof work, &work, 0))
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const LONG w = r.right - r.left;
  const LONG h = r.bottom - r.top;
  const LONG x = std::max(work.left, work.left + ((work.right - work.left) - w) / 2);
  const LONG y = std::max(work.top, work.top + ((work.bottom - work.top) - h) / 2);
  return RECT{x, y, x + w, y + h};
}

// The dialog keyboard: Escape and Enter press the Cancel and OK buttons. True when the
// message was used up.
bool DialogKey(HWND dialog, const MSG& message) {
  if (message.hwnd != dialog || message.message != WM_KEYDOWN) return false;
  if (message.wParam == VK_ESCAPE) {
    SendMessageA(dialog, WM_COMMAND, MAKELONG(IDCANCEL, 0), 0);
    return true;
  }
  if (message.wParam == VK_RETURN) {
    SendMessageA(dialog, WM_COMMAND, MAKELONG(IDOK, 0), 0);
    return true;
  }
  return false;
}

// Runs until EndDialog. False when the loop had to give up: the display went away, the
// window was destroyed under it, or WM_QUIT came (which is posted again for the caller).
bool RunModalLoop(HWND dialog) {
  Fetch fetch;
  fetch.stop_if_display_lost = true;
  for (;;) {
    const Window* window = Lookup(dialog);
    if (!window) return false;
    if (window->dialog_ended) return true;
    MSG message{};
    if (!FetchMessage(fetch, &message)) return false;
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (DialogKey(dialog, message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// What the dialog class does with a message the dialog procedure left to it.
LRESULT DefaultDialogProcessing(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // Closing a dialog is pressing its Cancel button; the procedure decides what that does.
      PostMessageA(hwnd, WM_COMMAND, MAKELONG(IDCANCEL, 0), 0);
      return 0;
    case WM_ERASEBKGND: {
      Window* window = Lookup(hwnd);
      if (!window) return 0;
      const bool painting =
          window->painting.right > window->painting.left && window->painting.bottom > window->painting.top;
      const RECT all{0, 0, window->client_rect.right - window->client_rect.left,
                     window->client_rect.bottom - window->client_rect.top};
      gdi::FillSolid(reinterpret_cast<HDC>(wparam), painting ? window->painting : all, kDialogColour);
      return 1;
    }
    case WM_COMMAND:
    case WM_SETFONT:
    case WM_INITDIALOG:
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace
}  // namespace vek::user

using vek::user::Lookup;
using vek::user::Window;

WINBASEAPI LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return vek::NoThrow<LRESULT>(0, [&]() -> LRESULT {
    const Window* window = Lookup(hDlg);
    if (!window) return 0;
    if (const DLGPROC procedure = window->dialog_proc) {
      if (const INT_PTR handled = procedure(hDlg, Msg, wParam, lParam)) return handled;
    }
    return vek::user::DefaultDialogProcessing(hDlg, Msg, wParam, lParam);
  });
}

WINBASEAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  Window* window = Lookup(hDlg);
  if (!window || !window->dialog) return FALSE;
  window->dialog_ended = true;
  window->dialog_result = nResult;
  return TRUE;
}

// The dialog is a top-level window whatever the parent: the parent is not disabled.
WINBASEAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return vek::NoThrow<INT_PTR>(-1, [&]() -> INT_PTR {
    const auto bytes = vek::user::FindTemplate(hInstance, lpTemplateName);
    if (!bytes) return -1;
    const auto parsed = vek::user::ParseDialogTemplate(*bytes);
    // Only the dialog class is known here.
    if (!parsed || parsed->has_class) return -1;

    const DWORD style = parsed->style & ~WS_VISIBLE;
    const DWORD ex_style = parsed->ex_style | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    const HWND dialog = vek::user::CreateTopLevelWindow(
        style, ex_style, vek::user::DialogBounds(*parsed, style, ex_style), DefDlgProcA);
    if (!dialog) return -1;
    // However the dialog ends, even when memory runs out in its loop, its window goes.
    struct Destroyer {
      HWND window;  // the dialog
      ~Destroyer() { DestroyWindow(window); }
    } destroyer{dialog};
    Window* window = Lookup(dialog);
    window->dialog = true;
    window->dialog_proc = lpDialogFunc;

    // No font objects are made: WM_SETFONT carries NULL, the system's font.
    if (style & DS_SETFONT) SendMessageA(dialog, WM_SETFONT, 0, FALSE);
    SendMessageA(dialog, WM_INITDIALOG, 0, dwInitParam);

    window = Lookup(dialog);
    if (!window) return -1;
    bool ended = window->dialog_ended;
    if (!ended) {
      vek::user::ShowTopLevel(dialog, true, (style & DS_SETFOREGROUND) != 0);
      ended = vek::user::RunModalLoop(dialog);
    }
    window = Lookup(dialog);
    return ended && window ? window->dialog_result : -1;
  });
}
