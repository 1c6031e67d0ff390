// display.h: the interface between the windowing layer and a display.
//
// The layer keeps windows, their styles, rectangles and surfaces; a display driver only puts
// them on a screen. A window's surface holds what the window drew; the pixels it never drew
// are not shown, so what lies beneath stays visible there. Events come back through
// DisplayEvents when the layer calls Dispatch() on its own thread.
//
// Two drivers implement it: the X11 driver (a module loaded on first use) and the memory
// driver (a virtual screen for tests). Both reach the layer through the C table of
// display_table.h, so that the module and the layer share no C++ runtime.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "drivers/display_table.h"
#include "drivers/zeroed_array.h"

namespace vek::drivers {

// The words of a drawn set of bits for `count` pixels.
inline std::size_t DrawnWords(std::size_t count) { return (count + 63) / 64; }
// Whether pixel `i` is drawn in a drawn set of bits (bit i % 64 of word i / 64).
inline bool DrawnBit(const std::uint64_t* drawn, std::size_t i) {
  return (drawn[i >> 6] >> (i & 63) & 1) != 0;
}

// What a window has drawn, lent to a driver for one call: the plain record of the module
// boundary (display_table.h) with the reads a driver makes of it.
struct SurfaceView : vek_surface {
  explicit SurfaceView(const vek_surface& surface) : vek_surface(surface) {}

  std::size_t Count() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
  std::size_t Words() const { return DrawnWords(Count()); }
  bool Drawn(std::size_t i) const { return DrawnBit(drawn, i); }
  // The drawn bits of pixels `first` to `first` + 63, pixel `first` in bit 0; pixels past the
  // surface's last are undrawn. `first` is a pixel of the surface.
  std::uint64_t DrawnRun(std::size_t first) const {
    const std::size_t word = first >> 6, shift = first & 63;
    std::uint64_t run = drawn[word] >> shift;
    if (shift != 0 && word + 1 < Words()) run |= drawn[word + 1] << (64 - shift);
    return run;
  }
  // Whether any pixel was drawn.
  bool AnyDrawn() const {
    return std::any_of(drawn, drawn + Words(), [](std::uint64_t word) { return word != 0; });
  }
};

// What a window has drawn, in its own coordinates (the whole window, non-client area too).
// Its memory starts as untouched zero pages, so a big window costs its pages only as it is
// drawn.
struct Surface {
  int width = 0;                      // pixels
  int height = 0;                     // pixels
  ZeroedArray<std::uint32_t> pixels;  // 0x00RRGGBB, row by row from the top
  ZeroedArray<std::uint64_t> drawn;   // bit i % 64 of word i / 64 set where pixel i was drawn;
                                      // only these pixels show, bits past the last are clear

  Surface() = default;
  // A copy of what `view` shows.
  explicit Surface(const SurfaceView& view)
      : width(view.width),
        height(view.height),
        pixels(view.pixels, view.Count()),
        drawn(view.drawn, view.Words()) {}

  // Whether pixel `i` (row by row from the top) was drawn.
  bool Drawn(std::size_t i) const { return DrawnBit(drawn.data(), i); }
  // Marks pixel `i` drawn.
  void MarkDrawn(std::size_t i) { drawn[i >> 6] |= std::uint64_t{1} << (i & 63); }
  SurfaceView View() const { return SurfaceView({width, height, pixels.data(), drawn.data()}); }

  // Gives the surface a new size; every pixel starts undrawn. The old pixels go first, and
  // when memory runs out (std::bad_alloc) the surface is left empty, 0 × 0.
  void Resize(int w, int h) {
    const int new_width = w < 0 ? 0 : w;
    const int new_height = h < 0 ? 0 : h;
    const std::size_t n = static_cast<std::size_t>(new_width) * static_cast<std::size_t>(new_height);
    pixels = {};
    drawn = {};
    width = height = 0;
    ZeroedArray<std::uint32_t> new_pixels(n);
    ZeroedArray<std::uint64_t> new_drawn(DrawnWords(n));
    pixels = std::move(new_pixels);
    drawn = std::move(new_drawn);
    width = new_width;
    height = new_height;
  }
};

using WindowId = std::uint64_t;  // a driver's own name for a window; 0 is none

struct WindowSpec {
  RECT bounds{};       // outer rectangle in screen coordinates
  DWORD style = 0;     // WS_* of the window
  DWORD ex_style = 0;  // WS_EX_* of the window
};

// What a display reports back. Called only from Dispatch(), on the caller's thread.
class DisplayEvents {
 public:
  virtual void Exposed(WindowId window) = 0;                                 // part of it must be redrawn
  virtual void Activated(WindowId window, bool active) = 0;                  // it gained or lost activation
  virtual void CloseRequested(WindowId window) = 0;                          // the user asked to close it
  virtual void KeyPressed(WindowId window, UINT virtual_key, bool alt) = 0;  // VK_* code
  virtual void ConnectionLost() = 0;                                         // the display went away
  // The user clicked the window at `at` (window coordinates); a click on a window that is
  // not active also activates it. Drivers need not report clicks.
  virtual void Clicked(WindowId window, POINT at) { (void)window, (void)at; }

 protected:
  ~DisplayEvents() = default;
};

class DisplayDriver {
 public:
  virtual ~DisplayDriver() = default;

  virtual SIZE ScreenSize() = 0;
  virtual bool WorkArea(RECT* area) = 0;  // false when the display has no work area to give
  virtual int BitsPerPixel() = 0;
  // On a palette display (4 or 8 bits per pixel), the system palette's colours from index 0,
  // given when the layer first needs the display and again whenever they change. A driver
  // shows each drawn colour through the entry nearest it.
  virtual void SetPalette(std::span<const PALETTEENTRY> colors) = 0;

  virtual WindowId CreateWindow(const WindowSpec& request) = 0;  // 0 when it cannot
  virtual void MoveWindow(WindowId window, const RECT& bounds) = 0;
  virtual void ShowWindow(WindowId window, bool foreground) = 0;
  virtual void HideWindow(WindowId window) = 0;
  virtual void Present(WindowId window, const SurfaceView& surface) = 0;
  virtual void DestroyWindow(WindowId window) = 0;

  // A descriptor that becomes readable when events are waiting, or -1 when the driver has
  // none (its events are then only those it queues itself, seen by Dispatch()).
  virtual int EventFd() = 0;
  // Delivers every pending event; returns without waiting.
  virtual void Dispatch(DisplayEvents& events) = 0;
};

// The display the layer uses: the one a test installed, else the X11 module opened on first
// use. nullptr when there is no display.
DisplayDriver* Display();
// Replaces the display (tests); nullptr leaves the layer with none. The driver is reached
// through its table, as a module's is.
void InstallDisplay(std::unique_ptr<DisplayDriver> driver);

// The module's side of the boundary: a table lending `driver` (nullptr for none), released
// with it by the table's close.
const vek_display_table* ExportDisplay(std::unique_ptr<DisplayDriver> driver);
// The layer's side: a driver working through `table` and closing it when destroyed;
// nullptr, the table closed, when it is null or older than the layer's version.
std::unique_ptr<DisplayDriver> ImportDisplay(const vek_display_table* table);

}  // namespace vek::drivers
