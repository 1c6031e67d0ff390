// window_visual.cpp: the visual, depth and colormap the driver's windows are made with.
//
// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
#include "drivers/x11/window_visual.h"

#include <X11/Xutil.h>

#include <string>

namespace vek::x11 {
namespace {

bool Composited(::Display* display, int screen) {
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None;
}

}  // namespace

std::optional<WindowVisual> VisualOfAlpha(::Display* display, int screen) {
  if (DefaultDepth(display, screen) == 32 || !Composited(display, screen)) return {};
  XVisualInfo alpha{};
  if (!XMatchVisualInfo(display, screen, 32, TrueColor, &alpha)) return {};
  return WindowVisual{alpha.visual, 32,
                      XCreateColormap(display, RootWindow(display, screen), alpha.visual, AllocNone), true};
}

}  // namespace vek::x11
