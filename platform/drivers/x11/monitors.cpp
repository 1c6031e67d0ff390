// monitors.cpp: the primary monitor of an X screen and the work area the desktop leaves on it.
//
// Monitors come from RandR 1.5, which also knows which one is primary and takes the
// monitors that `xrandr --setmonitor` defines; older servers and some nested ones offer
// only Xinerama, whose first screen stands for the primary. Work areas come from root
// properties the window manager keeps: _GTK_WORKAREAS_D<n> (one rectangle per monitor of
// desktop n) where it publishes them, and the EWMH _NET_WORKAREA, which spans every monitor.
#include "drivers/x11/monitors.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace vek::x11 {
namespace {

constexpr long kMaxCardinals = 4096;  // more than any work area list of real desktops

// The 32-bit CARDINALs of a root property; empty when it is missing or of another type.
std::vector<long long> ReadCardinals(::Display* display, Atom property) {
  std::vector<long long> values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, kMaxCardinals, False, XA_CARDINAL,
                         &type, &format, &count, &remaining, &data) != Success) {
    return values;
  }
  if (type == XA_CARDINAL && format == 32 && data) {
    // Xlib hands 32-bit items over as longs, whatever a long's size.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i)
      values.push_back(static_cast<long long>(items[i] & 0xFFFFFFFFul));
  }
  if (data) XFree(data);
  return values;
}

LONG ToLong(long long v) {
  return static_cast<LONG>(
      std::clamp<long long>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// The rectangles of a list of x, y, width, height, in order (so that each keeps its index).
std::vector<RECT> Rectangles(const std::vector<long long>& values) {
  std::vector<RECT> rects;
  for (std::size_t i = 0; i + 4 <= values.size(); i += 4) {
    const long long x = values[i], y = values[i + 1], w = values[i + 2], h = values[i + 3];
    rects.push_back(RECT{ToLong(x), ToLong(y), ToLong(x + w), ToLong(y + h)});
  }
  return rects;
}

RECT Intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

long long Area(const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  return static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
}

bool RandrMonitor(::Display* display, RECT* monitor) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
      (major == 1 && minor < 5) || major < 1) {
    return false;
  }
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  if (!monitors) return false;
  const XRRMonitorInfo* chosen = nullptr;
  for (int i = 0; i < count; ++i) {
    if (monitors[i].width <= 0 || monitors[i].height <= 0) continue;
    if (!chosen || (monitors[i].primary && !chosen->primary)) chosen = &monitors[i];
  }
  if (chosen) {
    *monitor = RECT{chosen->x, chosen->y, chosen->x + chosen->width, chosen->y + chosen->height};
  }
  XRRFreeMonitors(monitors);
  return chosen != nullptr;
}

bool XineramaMonitor(::Display* display, RECT* monitor) {
  int event_base = 0, error_base = 0;
  if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display)) return false;
  int count = 0;
  XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
  if (!screens) return false;
  const bool found = count > 0 && screens[0].width > 0 && screens[0].height > 0;
  if (found) {
    const XineramaScreenInfo& s = screens[0];
    *monitor = RECT{s.x_org, s.y_org, s.x_org + s.width, s.y_org + s.height};
  }
  XFree(screens);
  return found;
}

}  // namespace

RECT PrimaryMonitor(::Display* display) {
  RECT monitor{};
  if (RandrMonitor(display, &monitor) || XineramaMonitor(display, &monitor)) return monitor;
  const int screen = DefaultScreen(display);
  return RECT{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

RECT MonitorWorkArea(::Display* display, const Atoms& atoms, const RECT& monitor) {
  const std::vector<long long> desktop = ReadCardinals(display, atoms.net_current_desktop);
  const long long current = desktop.empty() ? 0 : desktop[0];

  // Of the per-monitor areas, the one lying on this monitor.
  const std::string name = "_GTK_WORKAREAS_D" + std::to_string(current);
  const Atom per_monitor = XInternAtom(display, name.c_str(), True);
  if (per_monitor != None) {
    const RECT* best = nullptr;
    long long best_area = 0;
    const std::vector<RECT> areas = Rectangles(ReadCardinals(display, per_monitor));
    for (const RECT& area : areas) {
      const long long overlap = Area(Intersection(area, monitor));
      if (overlap > best_area) best = &area, best_area = overlap;
    }
    if (best) return Intersection(*best, monitor);
  }

  const std::vector<RECT> areas = Rectangles(ReadCardinals(display, atoms.net_workarea));
  if (current < static_cast<long long>(areas.size())) {
    const RECT cut = Intersection(areas[static_cast<std::size_t>(current)], monitor);
    if (Area(cut) > 0) return cut;
  }
  return monitor;
}

}  // namespace vek::x11
