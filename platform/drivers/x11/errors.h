// errors.h: keeping Xlib quiet and alive.
//
// Xlib's own handlers print every protocol error and end the process on a broken connection.
// The driver replaces both: protocol errors (a window already gone, focus refused) are
// dropped, and a broken connection only marks the connection as lost, so that the caller
// sees ConnectionLost() and the process goes on.
#pragma once

#include <X11/Xlib.h>

namespace vek::x11 {

// Opens $DISPLAY with the silent process-wide error handlers installed. The connection's
// set-up is made with stderr shut, since a server that refuses a client has its reason
// written there; nullptr when the display cannot be opened.
::Display* OpenQuietly();

// Makes a broken connection set *lost instead of ending the process.
void SurviveLoss(::Display* display, bool* lost);

}  // namespace vek::x11
