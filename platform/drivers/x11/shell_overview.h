// shell_overview.h: leaving a desktop shell's overview, so that a window brought to the
// foreground is seen.
//
// GNOME Shell opens its overview at login, which is when programs started from the session's
// autostart entries map their windows; a window without a taskbar entry has no place in the
// overview, so it is mapped and focused but not seen until the user leaves the overview.
#pragma once

namespace vek::x11 {

// When the session bus has GNOME Shell and its overview is open, asks the shell to close it
// (its org.gnome.Shell OverviewActive property). Without a session bus, without the shell, or
// with the overview closed, does nothing. Waits for the bus at most a fraction of a second.
void LeaveShellOverview();

}  // namespace vek::x11
