// atoms.cpp: the atoms the driver speaks with the window manager in, interned once.
#include "drivers/x11/atoms.h"

#include <array>

namespace vek::x11 {

// Passes the names to Xlib in one batch and returns the atoms by position: the order of the names
// must match the member order of Atoms, and a swap still compiles because every member is an Atom.
Atoms InternAtoms(::Display* display) {
  // XInternAtoms takes a char**, hence the casts; it only reads the names.
  std::array<char*, 18> names{
      const_cast<char*>("WM_PROTOCOLS"),
      const_cast<char*>("WM_DELETE_WINDOW"),
      const_cast<char*>("_MOTIF_WM_HINTS"),
      const_cast<char*>("_NET_WM_STATE"),
      const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR"),
      const_cast<char*>("_NET_WM_STATE_SKIP_PAGER"),
      const_cast<char*>("_NET_ACTIVE_WINDOW"),
      const_cast<char*>("_NET_WORKAREA"),
      const_cast<char*>("_NET_CURRENT_DESKTOP"),
      const_cast<char*>("_NET_WM_WINDOW_TYPE"),
      const_cast<char*>("_NET_WM_WINDOW_TYPE_SPLASH"),
      const_cast<char*>("_NET_WM_WINDOW_TYPE_NORMAL"),
      const_cast<char*>("_KDE_NET_WM_STATE_SKIP_SWITCHER"),
      const_cast<char*>("_GTK_FRAME_EXTENTS"),
      const_cast<char*>("_NET_WM_WINDOW_TYPE_NOTIFICATION"),
      const_cast<char*>("_NET_SUPPORTING_WM_CHECK"),
      const_cast<char*>("_NET_WM_NAME"),
      const_cast<char*>("UTF8_STRING"),
  };
  std::array<Atom, 18> atoms{};
  // False creates atoms that do not exist yet, so a name no other client has interned still gets
  // one.
  XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
  // For example, names[7], _NET_WORKAREA, comes back in atoms[7] and initializes the eighth
  // member, net_workarea.
  return Atoms{atoms[0],  atoms[1],  atoms[2],  atoms[3],  atoms[4],  atoms[5],
               atoms[6],  atoms[7],  atoms[8],  atoms[9],  atoms[10], atoms[11],
               atoms[12], atoms[13], atoms[14], atoms[15], atoms[16], atoms[17]};
}

}  // namespace vek::x11
