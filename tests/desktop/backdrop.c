/* backdrop.c: the desktop furniture the desktop tests put around vek's popup, as X clients
 * of the session's Xwayland: a desktop window painted with a pattern that no window of vek's
 * could show by chance, and a dock panel that reserves a strip of the screen.
 *
 *   backdrop desktop X Y WIDTH HEIGHT    a _NET_WM_WINDOW_TYPE_DESKTOP window with the pattern
 *   backdrop panel X Y WIDTH HEIGHT      a _NET_WM_WINDOW_TYPE_DOCK window with a strut over
 *                                        that strip (top or bottom edge of the screen)
 *   backdrop window X Y WIDTH HEIGHT     an ordinary application window, painted grey
 *
 * Prints "ready" once the window is mapped and painted, then repaints it until killed. The
 * pattern's colour at (x, y) of the desktop is backdrop_colour(x, y) below; the tests compute
 * the same function (desktop_test.py). */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Stripes 16 pixels wide in eight colours, darker every 16 rows: no pixel is white. */
static unsigned long backdrop_colour(int x, int y) {
  static const unsigned long stripes[8] = {0x3050a0, 0x20a060, 0xa04030, 0x808020,
                                           0x602080, 0x208090, 0x905070, 0x406040};
  unsigned long c = stripes[(x / 16) % 8];
  if ((y / 16) % 2) c = (c >> 1) & 0x7f7f7f;
  return c;
}

static Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

static void paint(Display* d, Window w, GC gc, XImage* image, int width, int height) {
  XPutImage(d, w, gc, image, 0, 0, 0, 0, (unsigned)width, (unsigned)height);
  XFlush(d);
}

int main(int argc, char** argv) {
  static const char* const kinds[] = {"desktop", "panel", "window"};
  static const char* const types[] = {"_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
                                      "_NET_WM_WINDOW_TYPE_NORMAL"};
  int kind = -1;
  for (int i = 0; argc == 6 && i < 3; ++i)
    if (strcmp(argv[1], kinds[i]) == 0) kind = i;
  if (kind < 0) {
    fprintf(stderr, "usage: backdrop desktop|panel|window X Y WIDTH HEIGHT\n");
    return 2;
  }
  int panel = kind == 1;
  int x = atoi(argv[2]), y = atoi(argv[3]), width = atoi(argv[4]), height = atoi(argv[5]);
  Display* d = XOpenDisplay(NULL);
  if (!d || width <= 0 || height <= 0) {
    fprintf(stderr, "backdrop: no display or an empty window\n");
    return 1;
  }
  int screen = DefaultScreen(d);
  Window root = RootWindow(d, screen);
  XVisualInfo visual;
  if (!XMatchVisualInfo(d, screen, 24, TrueColor, &visual)) {
    fprintf(stderr, "backdrop: no 24-bit TrueColor visual\n");
    return 1;
  }
  XSetWindowAttributes attributes = {.background_pixel = 0,
                                     .border_pixel = 0,
                                     .colormap = XCreateColormap(d, root, visual.visual, AllocNone),
                                     .event_mask = ExposureMask | StructureNotifyMask};
  Window w =
      XCreateWindow(d, root, x, y, (unsigned)width, (unsigned)height, 0, 24, InputOutput, visual.visual,
                    CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  char title[32];
  snprintf(title, sizeof title, "vek test %s", kinds[kind]);
  XStoreName(d, w, title);
  Atom type = atom(d, types[kind]);
  XChangeProperty(d, w, atom(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace, (unsigned char*)&type,
                  1);
  XSizeHints size = {.flags = PPosition | PSize | PMinSize | PMaxSize,
                     .x = x,
                     .y = y,
                     .width = width,
                     .height = height,
                     .min_width = width,
                     .min_height = height,
                     .max_width = width,
                     .max_height = height};
  XSetWMNormalHints(d, w, &size);
  if (panel) {
    /* left, right, top, bottom, then the start and end of each along its edge */
    long strut[12] = {0};
    int screen_height = DisplayHeight(d, screen);
    if (y == 0) {
      strut[2] = height;
      strut[8] = x, strut[9] = x + width - 1;
    } else {
      strut[3] = screen_height - y;
      strut[10] = x, strut[11] = x + width - 1;
    }
    XChangeProperty(d, w, atom(d, "_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char*)strut, 12);
    XChangeProperty(d, w, atom(d, "_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace, (unsigned char*)strut,
                    4);
  }

  XImage* image =
      XCreateImage(d, visual.visual, 24, ZPixmap, 0, NULL, (unsigned)width, (unsigned)height, 32, 0);
  image->data = malloc((size_t)image->bytes_per_line * (size_t)height);
  if (!image->data) return 1;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      XPutPixel(image, column, row,
                kind == 0 ? backdrop_colour(x + column, y + row)
                : panel   ? 0x202020
                          : 0x909090);
  GC gc = XCreateGC(d, w, 0, NULL);
  XMapWindow(d, w);

  int announced = 0;
  for (;;) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      paint(d, w, gc, image, width, height);
      if (!announced) {
        XSync(d, False);
        printf("ready\n");
        fflush(stdout);
        announced = 1;
      }
    }
  }
}
