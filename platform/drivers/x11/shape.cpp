// shape.cpp: the window shape that shows exactly the drawn pixels.
//
// The drawn set goes to the server as a 1-bit pixmap, a strip of rows at a time through a
// bounded buffer, and becomes the shape in one request. Sent as rectangles, a dithered
// picture's set is hundreds of thousands of them in many requests, each of which the server
// merges into the shape so far.
#include "drivers/x11/shape.h"

#include <X11/extensions/shape.h>

#include <algorithm>
#include <vector>

namespace vek::x11 {
namespace {

constexpr int kMaxCoordinate = 32767;           // X sizes are 16-bit
constexpr std::size_t kStripBytes = 64 * 1024;  // the mask rows sent at once, at most

}  // namespace

void SetEmptyShape(::Display* display, Window window) {
  XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, YXBanded);
}

void SetDrawnShape(::Display* display, Window window, const drivers::SurfaceView& surface, GC* mask_gc) {
  const int width = std::min(surface.width, kMaxCoordinate);
  const int height = std::min(surface.height, kMaxCoordinate);
  if (width <= 0 || height <= 0 || surface.drawn == nullptr) {
    SetEmptyShape(display, window);
    return;
  }
  // Made on the root, which outlives every window: the window may already be gone.
  const Pixmap mask = XCreatePixmap(display, DefaultRootWindow(display), static_cast<unsigned>(width),
                                    static_cast<unsigned>(height), 1);
  if (!*mask_gc) *mask_gc = XCreateGC(display, mask, 0, nullptr);

  const auto line = static_cast<std::size_t>((width + 31) / 32 * 4);
  const int rows =
      static_cast<int>(std::clamp<std::size_t>(kStripBytes / line, 1, static_cast<std::size_t>(height)));
  std::vector<std::uint8_t> strip(line * static_cast<std::size_t>(rows));
  XImage image{};
  image.width = width;
  image.format = XYBitmap;
  image.byte_order = LSBFirst;
  image.bitmap_unit = 8;
  image.bitmap_bit_order = LSBFirst;  // pixel x is bit x % 8 of byte x / 8
  image.bitmap_pad = 32;
  image.depth = 1;
  image.bits_per_pixel = 1;
  image.bytes_per_line = static_cast<int>(line);
  image.data = reinterpret_cast<char*>(strip.data());
  XSetForeground(display, *mask_gc, 1);
  XSetBackground(display, *mask_gc, 0);
  for (int top = 0; top < height; top += rows) {
    const int count = std::min(rows, height - top);
    std::fill(strip.begin(), strip.end(), 0);
    for (int y = 0; y < count; ++y) {
      const std::size_t row = static_cast<std::size_t>(top + y) * static_cast<std::size_t>(surface.width);
      std::uint8_t* bits = strip.data() + line * static_cast<std::size_t>(y);
      for (int x = 0; x < width; x += 64) {
        const int pixels = std::min(64, width - x);
        std::uint64_t run = surface.DrawnRun(row + static_cast<std::size_t>(x));
        if (pixels < 64) run &= (std::uint64_t{1} << pixels) - 1;
        for (int k = 0; k < pixels; k += 8) bits[(x + k) >> 3] = static_cast<std::uint8_t>(run >> k);
      }
    }
    image.height = count;
    XInitImage(&image);
    XPutImage(display, mask, *mask_gc, &image, 0, 0, 0, top, static_cast<unsigned>(width),
              static_cast<unsigned>(count));
  }
  XShapeCombineMask(display, window, ShapeBounding, 0, 0, mask, ShapeSet);
  XFreePixmap(display, mask);
}

}  // namespace vek::x11
