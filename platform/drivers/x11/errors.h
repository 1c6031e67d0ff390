// errors.h: keeping Xlib quiet and alive.
//
// Xlib's own handlers print every protocol error and end the process on a broken connection.
// The driver replaces both: protocol errors (a window already gone, focus refused) are
// dropped, and a broken connection only marks the connection as lost, so that the caller
// sees ConnectionLost() and the process goes on.
#pragma once

#include <X11/Xlib.h>

namespace vek::x11 {

// Installs the silent process-wide error and I/O error handlers; call before opening.
void SilenceXlib();

// Makes a broken connection set *lost instead of ending the process.
void SurviveLoss(::Display* display, bool* lost);

}  // namespace vek::x11
