// x_client.cpp: what a test does as an X client of its own.
#include "x_client.h"

#include <unordered_map>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace vek::testing {

// Reads the screen and sends input over a connection the caller opens and owns; nothing is kept
// between calls. The functions that paint, type or ask for a close only queue requests, so each
// ends in XSync, and the server has processed them when the function returns. Colours pass through
// the default colormap both ways: RootPixels turns pixel values into RGB, SetRootColour turns RGB
// into a pixel value.
RECT WindowBounds(::Display* x, Window window) {
  Window root = 0;
  Window child = 0;
  int left = 0, top = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(x, window, &root, &left, &top, &width, &height, &border, &depth);
  // XGetGeometry gives a position relative to the parent, which need not be the root. Translating
  // the window's own origin replaces left and top with root coordinates.
  XTranslateCoordinates(x, window, root, 0, 0, &left, &top, &child);
  return RECT{left, top, left + static_cast<LONG>(width), top + static_cast<LONG>(height)};
}

std::vector<std::uint32_t> RootPixels(::Display* x, const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  std::vector<std::uint32_t> pixels;
  XImage* image = XGetImage(x, DefaultRootWindow(x), area.left, area.top, width, height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  // Each pixel value's colour, as the default colormap shows it, looked up once.
  std::unordered_map<unsigned long, std::uint32_t> colours;
  const Colormap colormap = DefaultColormap(x, DefaultScreen(x));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      auto it = colours.find(pixel);
      if (it == colours.end()) {
        XColor c{};
        c.pixel = pixel;
        // This is a round trip to the server, hence the map: an area in two colours costs two
        // queries, however many pixels it has.
        XQueryColor(x, colormap, &c);
        // XColor channels have 16 bits and the high byte is kept: red 0xFFFF, green 0x8080, blue 0
        // gives 0xFF8000.
        it = colours
                 .emplace(pixel,
                          static_cast<std::uint32_t>((c.red >> 8) << 16 | (c.green >> 8) << 8 | c.blue >> 8))
                 .first;
      }
      pixels.push_back(it->second);
    }
  }
  XDestroyImage(image);
  return pixels;
}

void SetRootColour(::Display* x, std::uint32_t rgb) {
  XColor c{};
  // Multiplying by 257 repeats the byte in both halves: 0x80 becomes 0x8080 and 0xFF becomes
  // 0xFFFF, so full intensity stays full.
  c.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
  c.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
  c.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
  // Fills in c.pixel, the only field the background call below uses.
  XAllocColor(x, DefaultColormap(x, DefaultScreen(x)), &c);
  XSetWindowBackground(x, DefaultRootWindow(x), c.pixel);
  // A new background does not repaint what is already shown; clearing the window does.
  XClearWindow(x, DefaultRootWindow(x));
  XSync(x, False);
}

void Type(::Display* x, const std::vector<KeySym>& keys) {
  for (KeySym k : keys) XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), True, CurrentTime);
  // For Control and C, C goes up first, so the modifier is held for the whole of the other key's
  // press.
  for (auto k = keys.rbegin(); k != keys.rend(); ++k)
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, *k), False, CurrentTime);
  XSync(x, False);
}

void RequestClose(::Display* x, Window window) {
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events it selected.
  XSendEvent(x, window, False, NoEventMask, &close);
  XSync(x, False);
}

}  // namespace vek::testing
