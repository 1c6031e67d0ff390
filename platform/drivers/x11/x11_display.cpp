// x11_display.cpp: the display driver that puts the layer's windows on an X server.
//
// Divided into: opening and closing the connection; what the screen offers (size, work
// area, depth); windows (create, place, show, hide, present, destroy); and events.
//
// Every request is flushed at the end of the call that makes it and nothing outside
// WorkArea() waits for a reply, so events are read from the socket only by Dispatch(), which
// also drains what Xlib has already queued. After the connection breaks every call returns
// at once and Dispatch() reports the loss, once.
#include "drivers/x11/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <span>

#include "drivers/x11/errors.h"
#include "drivers/x11/keys.h"
#include "drivers/x11/monitors.h"
#include "drivers/x11/shape.h"
#include "drivers/x11/shell_overview.h"
#include "drivers/x11/window_visual.h"
#include "drivers/x11/wm_hints.h"

namespace vek::x11 {
namespace {

constexpr int kMaxCoordinate = 32767;  // X positions and sizes are 16-bit

// A window's bounds as X geometry: positions clamped to 16 bits, sizes to 1..32767
// (X has no empty windows; an empty window is a 1x1 one with an empty shape).
struct Geometry {
  int x = 0;            // left edge on the root
  int y = 0;            // top edge on the root
  unsigned width = 1;   // pixels
  unsigned height = 1;  // pixels
};

Geometry GeometryOf(const RECT& bounds) {
  const auto clamp_position = [](LONG v) { return std::clamp<LONG>(v, -kMaxCoordinate - 1, kMaxCoordinate); };
  const auto clamp_size = [](LONG from, LONG to) {
    const long long size = static_cast<long long>(to) - from;
    return static_cast<unsigned>(std::clamp<long long>(size, 1, kMaxCoordinate));
  };
  return {clamp_position(bounds.left), clamp_position(bounds.top), clamp_size(bounds.left, bounds.right),
          clamp_size(bounds.top, bounds.bottom)};
}

}  // namespace

// --- The connection -----------------------------------------------------------------------

std::unique_ptr<X11Display> X11Display::Open() {
  ::Display* display = OpenQuietly();
  if (!display) return nullptr;
  return std::unique_ptr<X11Display>(new X11Display(display));
}

X11Display::X11Display(::Display* display) : display_(display) {
  SurviveLoss(display_, &lost_);
  atoms_ = InternAtoms(display_);
  int event_base = 0;
  int error_base = 0;
  has_shape_ = XShapeQueryExtension(display_, &event_base, &error_base);

  const int screen = DefaultScreen(display_);
  const int depth = DefaultDepth(display_, screen);
  int count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display_, &count)) {
    for (int i = 0; i < count; ++i) {
      if (formats[i].depth == depth) bits_per_pixel_ = formats[i].bits_per_pixel;
    }
    XFree(formats);
  }
  visual_ = WindowVisual{DefaultVisual(display_, screen), depth, DefaultColormap(display_, screen), false};
  if (Colormap::Applies(display_, screen)) {
    if (bits_per_pixel_ == 8) colormap_.emplace(display_, screen);
  } else {
    format_ = TrueColorFormat(*visual_.visual, depth, bits_per_pixel_);
    if (const std::optional<WindowVisual> alpha = VisualOfAlpha(display_, screen)) {
      // Pixels of depth 32 take 32 bits.
      const std::optional<PixelFormat> format = TrueColorFormat(*alpha->visual, alpha->depth, 32);
      if (format_ && format) {
        visual_ = *alpha;
        format_ = format;
      } else {
        XFreeColormap(display_, alpha->colormap);
      }
    }
  }
  // A GC is for drawables of one depth: the windows'.
  const Pixmap of_depth =
      XCreatePixmap(display_, RootWindow(display_, screen), 1, 1, static_cast<unsigned>(visual_.depth));
  gc_ = XCreateGC(display_, of_depth, 0, nullptr);
  XFreePixmap(display_, of_depth);
}

X11Display::~X11Display() {
  if (!lost_) {
    for (const auto& [window, state] : windows_) XDestroyWindow(display_, window);
  }
  // Also after a loss: Xlib then sends nothing, but the GC's memory is ours to free.
  XFreeGC(display_, gc_);
  if (mask_gc_) XFreeGC(display_, mask_gc_);
  if (visual_.own_colormap && !lost_) XFreeColormap(display_, visual_.colormap);
  XCloseDisplay(display_);
}

void X11Display::Flush() {
  if (!lost_) XFlush(display_);
}

X11Display::WindowState* X11Display::Find(drivers::WindowId window) {
  if (lost_) return nullptr;
  const auto it = windows_.find(static_cast<Window>(window));
  return it == windows_.end() ? nullptr : &it->second;
}

// --- The screen ---------------------------------------------------------------------------

// The primary monitor's size: the screen a program without knowledge of monitors sees.
SIZE X11Display::ScreenSize() {
  if (lost_) return SIZE{0, 0};
  const RECT monitor = PrimaryMonitor(display_);
  return SIZE{monitor.right - monitor.left, monitor.bottom - monitor.top};
}

// The work area of the primary monitor on the current desktop; the whole monitor when the
// window manager gives none.
bool X11Display::WorkArea(RECT* area) {
  if (lost_ || !area) return false;
  *area = MonitorWorkArea(display_, atoms_, PrimaryMonitor(display_));
  return !lost_;
}

// The size of a pixel of the default depth in an image, as Windows counts a display's bits
// per pixel: 32 for the usual 24-bit colour; on a palette display its depth, 8 or 4.
int X11Display::BitsPerPixel() {
  return colormap_ ? DefaultDepth(display_, DefaultScreen(display_)) : bits_per_pixel_;
}

void X11Display::SetPalette(std::span<const PALETTEENTRY> colors) {
  if (lost_ || !colormap_) return;
  colormap_->SetColors(colors);
  Flush();
}

// --- Windows ------------------------------------------------------------------------------

drivers::WindowId X11Display::CreateWindow(const drivers::WindowSpec& request) {
  if (lost_ || !has_shape_ || (!format_ && !colormap_)) return 0;
  const int screen = DefaultScreen(display_);
  const Geometry g = GeometryOf(request.bounds);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // the server paints nothing of its own
  attributes.border_pixel = 0;
  attributes.colormap = visual_.colormap;
  attributes.event_mask =
      ExposureMask | FocusChangeMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
  const Window window = XCreateWindow(display_, RootWindow(display_, screen), g.x, g.y, g.width, g.height, 0,
                                      visual_.depth, InputOutput, visual_.visual,
                                      CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  if (window == None) return 0;
  // Nothing is drawn yet, so nothing of the window shows.
  SetEmptyShape(display_, window);
  DescribeWindow(display_, window, atoms_, request);
  SetPlacementHints(display_, window, request);
  WindowState state;
  state.request = request;
  windows_.emplace(window, std::move(state));
  Flush();
  return window;
}

void X11Display::MoveWindow(drivers::WindowId window, const RECT& bounds) {
  WindowState* state = Find(window);
  if (!state) return;
  state->request.bounds = bounds;
  SetPlacementHints(display_, window, state->request);
  const Geometry g = GeometryOf(bounds);
  XMoveResizeWindow(display_, window, g.x, g.y, g.width, g.height);
  Flush();
}

// Maps the window; in the foreground also raises it, asks the window manager to activate it,
// takes the input focus once the map has happened (which is all there is without one) and
// leaves a shell's overview, which would hide it.
void X11Display::ShowWindow(drivers::WindowId window, bool foreground) {
  WindowState* state = Find(window);
  if (!state) return;
  if (!state->mapped) {
    SetInitialState(display_, window, atoms_, state->request.ex_style);
    if (foreground) {
      XMapRaised(display_, window);
    } else {
      XMapWindow(display_, window);
    }
    state->mapped = true;
    state->focus_on_map = foreground;
    state->place_on_map = true;
  } else if (foreground) {
    XRaiseWindow(display_, window);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  }
  if (foreground) RequestActivation(display_, window, atoms_);
  Flush();
  if (foreground) LeaveShellOverview();
}

void X11Display::HideWindow(drivers::WindowId window) {
  WindowState* state = Find(window);
  if (!state || !state->mapped) return;
  XWithdrawWindow(display_, window, DefaultScreen(display_));
  state->mapped = false;
  state->focus_on_map = false;
  state->place_on_map = false;
  Flush();
}

// Makes the window's shape the drawn set if that changed, then puts the surface's pixels on
// it. In that order the pixels a new shape shows are drawn at once: without backing store
// the server keeps nothing drawn where the window does not show.
void X11Display::Present(drivers::WindowId window, const drivers::SurfaceView& surface) {
  WindowState* state = Find(window);
  if (!state) return;
  if (surface.width <= 0 || surface.height <= 0 || surface.pixels == nullptr || surface.drawn == nullptr)
    return;
  const std::span<const std::uint64_t> drawn(surface.drawn, surface.Words());
  if (!state->shaped || !std::ranges::equal(state->shape, drawn)) {
    SetDrawnShape(display_, window, surface, &mask_gc_);
    state->shape.assign(drawn.begin(), drawn.end());
    state->shaped = true;
  }
  if (surface.AnyDrawn()) PutSurface(window, surface);
  Flush();
}

// Puts the surface's pixels on the window. Where the display's pixels are the surface's own
// the image is the surface itself; otherwise rows are converted into a strip of bounded
// size and sent a strip at a time.
void X11Display::PutSurface(Window window, const drivers::SurfaceView& surface) {
  constexpr std::size_t kStripBytes = 256 * 1024;
  const int width = std::min(surface.width, kMaxCoordinate);
  const int height = std::min(surface.height, kMaxCoordinate);
  const int bits = format_ ? format_->bits_per_pixel : 8;
  XImage image{};
  image.width = width;
  image.format = ZPixmap;
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = visual_.depth;
  image.bits_per_pixel = bits;
  if (format_ && format_->surface_layout) {
    // The surface's rows are `surface.width` long; only the addressable part is sent.
    image.width = surface.width;
    image.height = height;
    image.bytes_per_line = surface.width * 4;
    image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(surface.pixels));
    XInitImage(&image);
    XPutImage(display_, window, gc_, &image, 0, 0, 0, 0, width, height);
    return;
  }
  const auto line = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
  const int rows =
      static_cast<int>(std::clamp<std::size_t>(kStripBytes / line, 1, static_cast<std::size_t>(height)));
  strip_.resize(line * static_cast<std::size_t>(rows));
  image.bytes_per_line = static_cast<int>(line);
  image.data = reinterpret_cast<char*>(strip_.data());
  for (int top = 0; top < height; top += rows) {
    const int count = std::min(rows, height - top);
    for (int y = 0; y < count; ++y) {
      const std::uint32_t* rgb = surface.pixels + static_cast<std::size_t>(top + y) * surface.width;
      std::uint8_t* out = strip_.data() + line * static_cast<std::size_t>(y);
      if (format_) {
        ConvertRow(*format_, rgb, width, out);
      } else {
        colormap_->ConvertRow(rgb, width, out);
      }
    }
    image.height = count;
    XInitImage(&image);
    XPutImage(display_, window, gc_, &image, 0, 0, 0, top, width, count);
  }
}

void X11Display::DestroyWindow(drivers::WindowId window) {
  if (!Find(window)) return;
  windows_.erase(static_cast<Window>(window));
  XDestroyWindow(display_, window);
  Flush();
}

// --- Events -------------------------------------------------------------------------------

int X11Display::EventFd() { return lost_ ? -1 : ConnectionNumber(display_); }

void X11Display::Dispatch(drivers::DisplayEvents& events) {
  while (!lost_ && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    Handle(event, events);
  }
  if (lost_ && !loss_reported_) {
    loss_reported_ = true;
    events.ConnectionLost();
  }
}

// Turns one X event into at most one report. A report is the last thing done, since the
// layer may destroy the window while it handles it.
void X11Display::Handle(const XEvent& event, drivers::DisplayEvents& events) {
  WindowState* state = Find(event.xany.window);
  if (!state) return;
  const drivers::WindowId window = event.xany.window;
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) events.Exposed(window);
      break;
    case FocusIn:
    case FocusOut: {
      // Grabs (a window manager's key bindings) and pointer-following focus do not move
      // activation; nor does focus passing between the window and its children.
      const XFocusChangeEvent& focus = event.xfocus;
      if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab || focus.detail == NotifyPointer ||
          focus.detail == NotifyInferior) {
        break;
      }
      const bool active = event.type == FocusIn;
      if (state->active == active) break;
      state->active = active;
      events.Activated(window, active);
      break;
    }
    case ClientMessage:
      if (event.xclient.message_type == atoms_.wm_protocols && event.xclient.format == 32 &&
          static_cast<Atom>(event.xclient.data.l[0]) == atoms_.wm_delete_window) {
        events.CloseRequested(window);
      }
      break;
    case KeyPress: {
      XKeyEvent key = event.xkey;
      const UINT vk = VirtualKeyOf(XLookupKeysym(&key, 0));
      if (vk != 0) events.KeyPressed(window, vk, (key.state & Mod1Mask) != 0);
      break;
    }
    case ButtonPress: {
      // The wheel's steps (buttons 4 and up) are no clicks. A click on a window that is not
      // active gives it the focus too, as a window manager's click-to-focus would.
      const XButtonEvent& button = event.xbutton;
      if (button.button < Button1 || button.button > Button3) break;
      if (!state->active) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        Flush();
      }
      events.Clicked(window, POINT{button.x, button.y});
      break;
    }
    case MapNotify:
      if (state->place_on_map) {
        state->place_on_map = false;
        KeepPlace(display_, window, state->request);
        Flush();
      }
      if (state->focus_on_map) {
        state->focus_on_map = false;
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        Flush();
      }
      break;
    default:
      break;
  }
}

}  // namespace vek::x11
