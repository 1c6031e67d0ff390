// monitors.h: the primary monitor of an X screen and the work area the desktop leaves on it.
#pragma once

#include <X11/Xlib.h>
#include <windows.h>

#include "drivers/x11/atoms.h"

namespace vek::x11 {

// The primary monitor's rectangle on the root: RandR's monitor marked primary (else its
// first), else Xinerama's first screen, else the whole screen.
RECT PrimaryMonitor(::Display* display);

// The part of `monitor` that panels and docks leave free on the current desktop: the window
// manager's work area for that monitor where it publishes one per monitor, else its work
// area of the whole desktop cut to the monitor, else the whole monitor.
RECT MonitorWorkArea(::Display* display, const Atoms& atoms, const RECT& monitor);

}  // namespace vek::x11
