// atoms.h: the atoms the driver speaks with the window manager in, interned once.
#pragma once

#include <X11/Xlib.h>

namespace vek::x11 {

struct Atoms {
  Atom wm_protocols = 0;         // WM_PROTOCOLS: the protocols a window takes part in
  Atom wm_delete_window = 0;     // WM_DELETE_WINDOW: the close request
  Atom motif_wm_hints = 0;       // _MOTIF_WM_HINTS: decorations
  Atom net_wm_state = 0;         // _NET_WM_STATE
  Atom net_wm_state_skip_taskbar = 0;  // _NET_WM_STATE_SKIP_TASKBAR
  Atom net_wm_state_skip_pager = 0;    // _NET_WM_STATE_SKIP_PAGER
  Atom net_active_window = 0;    // _NET_ACTIVE_WINDOW: the activation request
  Atom net_workarea = 0;         // _NET_WORKAREA: x, y, width, height per desktop
  Atom net_current_desktop = 0;  // _NET_CURRENT_DESKTOP
};

// Interns every atom in one round trip.
Atoms InternAtoms(::Display* display);

}  // namespace vek::x11
