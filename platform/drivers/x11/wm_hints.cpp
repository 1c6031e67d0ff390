// wm_hints.cpp: what the driver tells the window manager about a window.
//
// ICCCM properties (WM_PROTOCOLS, WM_CLASS, WM_HINTS, WM_NORMAL_HINTS), the Motif
// decoration hint that window managers still honour, the EWMH window type, state and
// activation request, KDE's switcher state and GTK's frame extents. The window stays an ordinary managed
// window: it is neither override-redirect nor kept above others, so windows brought forward later can cover
// it.
#include "drivers/x11/wm_hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace vek::x11 {
namespace {

constexpr DWORD kFrameStyles = WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr long kMotifHintsDecorations = 1L << 1;  // the decorations field is valid
constexpr int kMotifHintsLength = 5;

char kResourceName[] = "vek";
char kResourceClass[] = "Vek";

// A window without caption or frame: a picture of its own.
bool Frameless(DWORD style) { return (style & kFrameStyles) == 0; }

// The window that `of` names in _NET_SUPPORTING_WM_CHECK; None when it names none.
Window CheckWindow(::Display* display, const Atoms& atoms, Window of) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(display, of, atoms.net_supporting_wm_check, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &remaining, &data) == Success &&
      data && type == XA_WINDOW && format == 32 && count == 1) {
    named = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data));
  }
  if (data) XFree(data);
  return named;
}

// Whether the running window manager calls itself `name`: the _NET_WM_NAME of the window the
// root names as the manager's, which names itself while the manager runs (a manager gone
// leaves the root naming a window that is gone too). Reads no more of the name than `name`
// could take.
bool ManagerNamed(::Display* display, const Atoms& atoms, std::string_view name) {
  const Window manager = CheckWindow(display, atoms, DefaultRootWindow(display));
  if (manager == None || CheckWindow(display, atoms, manager) != manager) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const long longs = static_cast<long>(name.size() / 4 + 1);
  const bool named =
      XGetWindowProperty(display, manager, atoms.net_wm_name, 0, longs, False, atoms.utf8_string, &type,
                         &format, &count, &remaining, &data) == Success &&
      data && type == atoms.utf8_string && format == 8 && remaining == 0 && count == name.size() &&
      std::memcmp(data, name.data(), name.size()) == 0;
  if (data) XFree(data);
  return named;
}

int WidthOf(const RECT& r) { return r.right - r.left > 0 ? r.right - r.left : 1; }
int HeightOf(const RECT& r) { return r.bottom - r.top > 0 ? r.bottom - r.top : 1; }

}  // namespace

void DescribeWindow(::Display* display, Window window, const Atoms& atoms,
                    const drivers::WindowSpec& request) {
  Atom protocols[] = {atoms.wm_delete_window};
  XSetWMProtocols(display, window, protocols, 1);

  XClassHint class_hint{kResourceName, kResourceClass};
  XWMHints wm_hints{};
  wm_hints.flags = InputHint | StateHint;
  wm_hints.input = True;  // keys reach it through the focus the window manager gives
  wm_hints.initial_state = NormalState;
  XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, nullptr, &wm_hints, &class_hint);

  // A window without caption or frame is a picture of its own: no decorations, of the type
  // that window managers float undecorated where it asks to be, and with no frame around it
  // for a compositor to draw a shadow of.
  const bool frameless = Frameless(request.style);
  if (frameless) {
    const std::array<long, kMotifHintsLength> hints{kMotifHintsDecorations, 0, 0, 0, 0};
    XChangeProperty(display, window, atoms.motif_wm_hints, atoms.motif_wm_hints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints.data()), kMotifHintsLength);
    const std::array<long, 4> no_extents{0, 0, 0, 0};
    XChangeProperty(display, window, atoms.gtk_frame_extents, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(no_extents.data()), 4);
  }
  // Managers take the first type they know, or act on each. The splash type floats the
  // picture undecorated in the layer of ordinary windows (KWin keeps notifications above
  // them); a manager that goes on to the notification type (bspwm) leaves it unmanaged where
  // it asked to be. herbstluftwm's default rules float a splash in a frame of their own, which
  // takes no shape from the window, and leave unmanaged a window whose first type is a
  // notification: under herbstluftwm the notification type comes first.
  std::array<Atom, 2> picture{atoms.net_wm_window_type_splash, atoms.net_wm_window_type_notification};
  if (frameless && ManagerNamed(display, atoms, "herbstluftwm")) std::swap(picture[0], picture[1]);
  const Atom normal = atoms.net_wm_window_type_normal;
  const Atom* types = frameless ? picture.data() : &normal;
  const int count = frameless ? static_cast<int>(picture.size()) : 1;
  XChangeProperty(display, window, atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(types), count);
}

void SetPlacementHints(::Display* display, Window window, const drivers::WindowSpec& request) {
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | USSize | PSize;
  hints.x = request.bounds.left;
  hints.y = request.bounds.top;
  hints.width = WidthOf(request.bounds);
  hints.height = HeightOf(request.bounds);
  // A window without frame asks for its own place, not a frame's: a manager that draws a
  // border around it anyway keeps the window where it asked and puts the border outside.
  if (Frameless(request.style)) {
    hints.flags |= PWinGravity;
    hints.win_gravity = StaticGravity;
  }
  if ((request.style & WS_THICKFRAME) == 0) {
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = hints.width;
    hints.min_height = hints.max_height = hints.height;
  }
  XSetWMNormalHints(display, window, &hints);
}

void SetInitialState(::Display* display, Window window, const Atoms& atoms, DWORD ex_style) {
  std::vector<Atom> state;
  if (ex_style & WS_EX_TOOLWINDOW) {
    state.push_back(atoms.net_wm_state_skip_taskbar);
    state.push_back(atoms.net_wm_state_skip_pager);
    state.push_back(atoms.kde_net_wm_state_skip_switcher);
  }
  XChangeProperty(display, window, atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(state.data()), static_cast<int>(state.size()));
}

void KeepPlace(::Display* display, Window window, const drivers::WindowSpec& request) {
  if (!Frameless(request.style)) return;  // its bounds hold the frame the manager draws
  const RECT& bounds = request.bounds;
  int x = 0, y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return;
  if (x != bounds.left || y != bounds.top) XMoveWindow(display, window, bounds.left, bounds.top);
}

void RequestActivation(::Display* display, Window window, const Atoms& atoms) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atoms.net_active_window;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;            // source indication: an application
  event.xclient.data.l[1] = CurrentTime;  // no user event to date the request with
  event.xclient.data.l[2] = 0;            // the requester has no active window
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

}  // namespace vek::x11
