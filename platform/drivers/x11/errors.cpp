// errors.cpp: the silent Xlib error handlers.
//
// Xlib calls the protocol error handler for every error reply and, on a broken connection,
// first the I/O error handler and then the connection's exit handler; by default the first
// two print and the last calls exit(). Here none of them prints, and the exit handler returns,
// which leaves the connection marked dead: later Xlib calls on it return at once.
#include "drivers/x11/errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace vek::x11 {
namespace {

int IgnoreError(::Display*, XErrorEvent*) { return 0; }

int IgnoreIoError(::Display*) { return 0; }

void MarkLost(::Display*, void* lost) { *static_cast<bool*>(lost) = true; }

}  // namespace

::Display* OpenQuietly() {
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(IgnoreIoError);
  std::fflush(stderr);
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  ::Display* display = XOpenDisplay(nullptr);
  if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
  if (null >= 0) close(null);
  if (saved >= 0) close(saved);
  return display;
}

void SurviveLoss(::Display* display, bool* lost) { XSetIOErrorExitHandler(display, MarkLost, lost); }

}  // namespace vek::x11
