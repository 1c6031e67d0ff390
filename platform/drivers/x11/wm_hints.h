// wm_hints.h: what the driver tells the window manager about a window.
//
// A window's styles become hints: no decorations, the splash then notification types (the
// other way round under herbstluftwm) and no frame extents for a window without caption or
// frame, no taskbar, pager or switcher entry for a tool window, a fixed size unless it has a
// sizing frame, and its own position, which the window manager is asked to keep (for a window
// without frame, the position of the window itself, whatever the manager draws around it).
#pragma once

#include <X11/Xlib.h>

#include "drivers/display.h"
#include "drivers/x11/atoms.h"

namespace vek::x11 {

// The hints that hold for the window's whole life: protocols, class, input, decorations, type.
void DescribeWindow(::Display* display, Window window, const Atoms& atoms,
                    const drivers::WindowSpec& request);

// The position and size hints for the window's bounds; again after every move.
void SetPlacementHints(::Display* display, Window window, const drivers::WindowSpec& request);

// The initial state, set before every map (the window manager drops it on withdrawal).
void SetInitialState(::Display* display, Window window, const Atoms& atoms, DWORD ex_style);

// Once a window without caption or frame is mapped: when the window manager put it elsewhere
// than its bounds ask (offset by a frame it no longer draws, say), asks once more for them.
void KeepPlace(::Display* display, Window window, const drivers::WindowSpec& request);

// Asks the window manager to raise and activate the window, as an application does.
void RequestActivation(::Display* display, Window window, const Atoms& atoms);

}  // namespace vek::x11
