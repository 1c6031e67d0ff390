// window.cpp: the window table, creation and destruction of top-level windows, showing and
// hiding, the Z order, and the Win32 calls about a window's life.
#include "user/window.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "gdi/palette_changes.h"
#include "gdi/surface_dc.h"
#include "kernel/handles.h"
#include "kernel/no_throw.h"
#include "user/activation.h"
#include "user/display_state.h"
#include "user/frame.h"
#include "user/message_queue.h"
#include "user/paint.h"

namespace vek::user {
namespace {

HandleTable<Window>& Table() {
  static HandleTable<Window> table;
  return table;
}

// Live windows front first. Touched only on the windows' thread.
std::vector<HWND>& ZOrder() {
  static std::vector<HWND> order;
  return order;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// `bounds` with its width and height brought into 0 to kMaxWindowSide.
RECT Bounded(const RECT& bounds) {
  const auto side = [](LONG from, LONG to) {
    const std::int64_t length = std::clamp<std::int64_t>(std::int64_t{to} - from, 0, kMaxWindowSide);
    return static_cast<LONG>(std::min<std::int64_t>(from + length, INT32_MAX));
  };
  return RECT{bounds.left, bounds.top, side(bounds.left, bounds.right), side(bounds.top, bounds.bottom)};
}

drivers::WindowSpec SpecOf(const Window& window) {
  return drivers::WindowSpec{window.window_rect, window.style, window.ex_style};
}

// Every live top-level window hears that the system palette changed, one after another.
void SendPaletteChanged(HWND changer) {
  for (HWND hwnd : TopLevelWindows())
    if (IsWindow(hwnd)) SendMessageA(hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(changer), 0);
}

}  // namespace

HWND CreateTopLevelWindow(DWORD style, DWORD ex_style, const RECT& requested, WNDPROC proc) {
  const RECT bounds = Bounded(requested);
  drivers::DisplayDriver* display = drivers::Display();
  if (!display) return nullptr;
  auto window = std::make_unique<Window>();
  window->style = style & ~WS_VISIBLE;
  window->ex_style = ex_style;
  window->window_rect = bounds;
  window->client_rect = ClientFromOuter(bounds, window->style, ex_style);
  window->proc = proc;
  window->surface.Resize(Width(bounds), Height(bounds));
  window->display_id = display->CreateWindow(SpecOf(*window));
  if (window->display_id == 0) return nullptr;
  const HWND hwnd = ToHandle<HWND>(Table().Add(std::move(window)));
  ZOrder().insert(ZOrder().begin(), hwnd);
  // Until there is a window, no one is to be told of palette changes.
  gdi::SetPaletteChangedHook(&SendPaletteChanged);
  return hwnd;
}

Window* Lookup(HWND hwnd) { return Table().Find(hwnd); }

HWND WindowOfDisplayId(drivers::WindowId id) {
  if (id == 0) return nullptr;
  for (HWND hwnd : ZOrder()) {
    const Window* window = Lookup(hwnd);
    if (window && window->display_id == id) return hwnd;
  }
  return nullptr;
}

std::vector<HWND> TopLevelWindows() { return ZOrder(); }

std::size_t LiveWindowCount() { return Table().Live(); }

void PlaceWindow(Window& window, const RECT& requested) {
  const RECT bounds = Bounded(requested);
  const bool resized =
      Width(bounds) != Width(window.window_rect) || Height(bounds) != Height(window.window_rect);
  window.window_rect = bounds;
  window.client_rect = ClientFromOuter(bounds, window.style, window.ex_style);
  if (resized) {
    // A surface that cannot be had leaves the window empty: it shows nothing, and what is
    // drawn onto it is clipped away.
    try {
      window.surface.Resize(Width(bounds), Height(bounds));
    } catch (const std::bad_alloc&) {
    }
    InvalidateWhole(window, true);
  }
  if (drivers::DisplayDriver* display = OpenedDisplay()) {
    display->MoveWindow(window.display_id, bounds);
    if (resized && window.visible) display->Present(window.display_id, window.surface.View());
  }
}

void Restack(HWND hwnd, HWND after) {
  std::vector<HWND>& order = ZOrder();
  auto it = std::find(order.begin(), order.end(), hwnd);
  if (it == order.end() || after == hwnd) return;
  order.erase(it);
  if (after == HWND_BOTTOM) {
    order.push_back(hwnd);
    return;
  }
  auto behind = std::find(order.begin(), order.end(), after);
  order.insert(behind == order.end() ? order.begin() : behind + 1, hwnd);
}

void ShowTopLevel(HWND hwnd, bool activate, bool foreground) {
  Window* window = Lookup(hwnd);
  if (!window || window->destroying) return;
  if (!window->visible) {
    SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
    window = Lookup(hwnd);
    if (!window || window->visible) return;
    window->visible = true;
    window->style |= WS_VISIBLE;
    InvalidateWhole(*window, true);
    if (drivers::DisplayDriver* display = OpenedDisplay()) {
      display->ShowWindow(window->display_id, foreground);
      display->Present(window->display_id, window->surface.View());
    }
  } else if (foreground) {
    if (drivers::DisplayDriver* display = OpenedDisplay()) display->ShowWindow(window->display_id, true);
  }
  if (activate) {
    Restack(hwnd, HWND_TOP);
    Activate(hwnd, WA_ACTIVE);
  }
}

void HideTopLevel(HWND hwnd) {
  Window* window = Lookup(hwnd);
  if (!window || !window->visible) return;
  SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
  Deactivate(hwnd);
  window = Lookup(hwnd);
  if (!window || !window->visible) return;
  window->visible = false;
  window->style &= ~WS_VISIBLE;
  if (drivers::DisplayDriver* display = OpenedDisplay()) display->HideWindow(window->display_id);
}

void Present(const Window& window) {
  if (!window.visible) return;
  if (drivers::DisplayDriver* display = OpenedDisplay())
    display->Present(window.display_id, window.surface.View());
}

}  // namespace vek::user

using vek::user::Lookup;

WINBASEAPI BOOL WINAPI IsWindow(HWND hWnd) { return Lookup(hWnd) != nullptr; }

WINBASEAPI BOOL WINAPI IsWindowVisible(HWND hWnd) {
  const vek::user::Window* window = Lookup(hWnd);
  return window && window->visible;
}

WINBASEAPI BOOL WINAPI DestroyWindow(HWND hWnd) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    vek::user::Window* window = Lookup(hWnd);
    if (!window || window->destroying) return FALSE;
    window->destroying = true;
    // As on the platform, a window loses activation and disappears before it is told that
    // it is being destroyed. The object stays in the table until the end, so the messages
    // below still find it.
    vek::user::HideTopLevel(hWnd);
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    SendMessageA(hWnd, WM_NCDESTROY, 0, 0);
    vek::gdi::ReleaseWindowDCs(hWnd);
    if (vek::drivers::DisplayDriver* display = vek::user::OpenedDisplay())
      display->DestroyWindow(window->display_id);
    vek::user::MessageQueue::Get().DropFor(hWnd);
    std::erase(vek::user::ZOrder(), hWnd);
    vek::user::Table().Remove(hWnd);
    return TRUE;
  });
}
