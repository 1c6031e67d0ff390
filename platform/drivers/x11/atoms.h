// atoms.h: the atoms the driver speaks with the window manager in, interned once.
#pragma once

#include <X11/Xlib.h>

namespace vek::x11 {

struct Atoms {
  Atom wm_protocols = 0;                     // WM_PROTOCOLS: the protocols a window takes part in
  Atom wm_delete_window = 0;                 // WM_DELETE_WINDOW: the close request
  Atom motif_wm_hints = 0;                   // _MOTIF_WM_HINTS: decorations
  Atom net_wm_state = 0;                     // _NET_WM_STATE
  Atom net_wm_state_skip_taskbar = 0;        // _NET_WM_STATE_SKIP_TASKBAR
  Atom net_wm_state_skip_pager = 0;          // _NET_WM_STATE_SKIP_PAGER
  Atom net_active_window = 0;                // _NET_ACTIVE_WINDOW: the activation request
  Atom net_workarea = 0;                     // _NET_WORKAREA: x, y, width, height per desktop
  Atom net_current_desktop = 0;              // _NET_CURRENT_DESKTOP
  Atom net_wm_window_type = 0;               // _NET_WM_WINDOW_TYPE
  Atom net_wm_window_type_splash = 0;        // _NET_WM_WINDOW_TYPE_SPLASH: an undecorated picture
  Atom net_wm_window_type_normal = 0;        // _NET_WM_WINDOW_TYPE_NORMAL
  Atom kde_net_wm_state_skip_switcher = 0;   // _KDE_NET_WM_STATE_SKIP_SWITCHER: not in Alt+Tab
  Atom gtk_frame_extents = 0;                // _GTK_FRAME_EXTENTS: the shadow the client draws itself
  Atom net_wm_window_type_notification = 0;  // _NET_WM_WINDOW_TYPE_NOTIFICATION
  Atom net_supporting_wm_check = 0;          // _NET_SUPPORTING_WM_CHECK: the manager's own window
  Atom net_wm_name = 0;                      // _NET_WM_NAME: on that window, the manager's name
  Atom utf8_string = 0;                      // UTF8_STRING: the type of that name
};

// Interns every atom in one round trip.
Atoms InternAtoms(::Display* display);

}  // namespace vek::x11
