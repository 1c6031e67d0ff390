// x_readback.cpp: reading back from an X server what it shows, for tests.
#include "x_readback.h"

#include <X11/Xutil.h>

namespace vek::testing {

// Reads window positions and root pixels from an X server and paints the root, working in raw
// pixel values without asking the colormap. RootPixels therefore yields RGB only where the default
// visual keeps red, green and blue as eight bits each, in that order from the top. On such a
// visual, a value given to SetRootColour reads back unchanged.
RECT WindowBounds(::Display* x, Window window) {
  Window root = 0;
  Window child = 0;
  int left = 0, top = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(x, window, &root, &left, &top, &width, &height, &border, &depth);
  XTranslateCoordinates(x, window, root, 0, 0, &left, &top, &child);
  return RECT{left, top, left + static_cast<LONG>(width), top + static_cast<LONG>(height)};
}

std::vector<std::uint32_t> RootPixels(::Display* x, const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  std::vector<std::uint32_t> pixels;
  XImage* image = XGetImage(x, DefaultRootWindow(x), area.left, area.top, width, height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int row = 0; row < height; ++row) {
    // The mask drops whatever the server stores above the low 24 bits.
    for (int column = 0; column < width; ++column)
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return pixels;
}

void SetRootColour(::Display* x, std::uint32_t pixel) {
  XSetWindowBackground(x, DefaultRootWindow(x), pixel);
  XClearWindow(x, DefaultRootWindow(x));
  XSync(x, False);
}

}  // namespace vek::testing
