// x11_display.h: the display driver that puts the layer's windows on an X server.
//
// One X window per top-level window, named by its XID (the WindowId the layer holds). The
// window shows only what its surface drew: its bounding shape is the set of drawn pixels,
// empty until the first Present, so the desktop beneath shows through everywhere else.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "drivers/display.h"
#include "drivers/x11/atoms.h"
#include "drivers/x11/colormap.h"
#include "drivers/x11/pixel_format.h"
#include "drivers/x11/window_visual.h"

namespace vek::x11 {

class X11Display final : public drivers::DisplayDriver {
 public:
  // A driver on $DISPLAY, or nullptr when it cannot be opened.
  static std::unique_ptr<X11Display> Open();
  ~X11Display() override;

  SIZE ScreenSize() override;
  bool WorkArea(RECT* area) override;
  int BitsPerPixel() override;
  void SetPalette(std::span<const PALETTEENTRY> colors) override;

  drivers::WindowId CreateWindow(const drivers::WindowSpec& request) override;
  void MoveWindow(drivers::WindowId window, const RECT& bounds) override;
  void ShowWindow(drivers::WindowId window, bool foreground) override;
  void HideWindow(drivers::WindowId window) override;
  void Present(drivers::WindowId window, const drivers::SurfaceView& surface) override;
  void DestroyWindow(drivers::WindowId window) override;

  int EventFd() override;
  void Dispatch(drivers::DisplayEvents& events) override;

 private:
  struct WindowState {
    drivers::WindowSpec request;       // the bounds and styles last given
    bool mapped = false;               // a map was requested and not withdrawn
    bool focus_on_map = false;         // take the input focus when the map arrives
    bool place_on_map = false;         // check its place when the map arrives
    bool active = false;               // the focus is in it, as last reported
    bool shaped = false;               // `shape` holds the drawn set last applied
    std::vector<std::uint64_t> shape;  // the drawn set the bounding shape shows, as bits
  };

  explicit X11Display(::Display* display);
  WindowState* Find(drivers::WindowId window);
  void PutSurface(Window window, const drivers::SurfaceView& surface);
  void Handle(const XEvent& event, drivers::DisplayEvents& events);
  void Flush();

  ::Display* display_ = nullptr;                     // the connection
  bool lost_ = false;                                // set by Xlib's exit handler on a broken connection
  bool loss_reported_ = false;                       // ConnectionLost() was delivered
  bool has_shape_ = false;                           // the server has the SHAPE extension
  Atoms atoms_;                                      // interned at open
  int bits_per_pixel_ = 0;                           // of the default depth's pixmap format
  WindowVisual visual_;                              // the windows are made with
  std::optional<PixelFormat> format_;                // of the windows' visual, when TrueColor
  std::optional<Colormap> colormap_;                 // of a default visual of colormap cells
  std::vector<std::uint8_t> strip_;                  // rows converted for the display, a few at a time
  GC gc_ = nullptr;                                  // for putting images on any of its windows
  GC mask_gc_ = nullptr;                             // for drawing shape masks, made on first use
  std::unordered_map<Window, WindowState> windows_;  // by XID
};

}  // namespace vek::x11
