/* shape_watch.c: times how long a popup of an intricate shape takes to appear whole, and the
** desktop to come back after it. Watches the root for the first window mapped, then reads the
** screen under it until it shows exactly `colour_pixels` pixels of COLOUR and the rest of the
** window's rectangle the desktop's colour DESKTOP (both 0xRRGGBB on a 24-bit screen); then,
** once the window is unmapped, until the rectangle shows the desktop alone. Prints the two
** times in microseconds, from the map and from the unmap; -1 for what never happened.
**
** Usage: shape_watch COLOUR DESKTOP COLOUR_PIXELS -- [NAME=VALUE...] COMMAND...   (on $DISPLAY)
*/
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

#include "command_env.h"
#include "root_watch.h"

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

/* How many pixels of the root's rectangle are `colour`, and how many `desktop`. */
static void count(Display* display, int x, int y, unsigned w, unsigned h, unsigned long colour,
                  unsigned long desktop, long* colours, long* desktops) {
  *colours = *desktops = 0;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, w, h, AllPlanes, ZPixmap);
  if (image == NULL) return;
  for (unsigned row = 0; row < h; row++) {
    for (unsigned column = 0; column < w; column++) {
      const unsigned long pixel = XGetPixel(image, (int)column, (int)row) & 0xFFFFFF;
      if (pixel == colour)
        ++*colours;
      else if (pixel == desktop)
        ++*desktops;
    }
  }
  XDestroyImage(image);
}

int main(int argc, char** argv) {
  if (argc < 6 || strcmp(argv[4], "--") != 0) {
    fprintf(stderr, "usage: %s COLOUR DESKTOP COLOUR_PIXELS -- [NAME=VALUE...] COMMAND...\n", argv[0]);
    return 2;
  }
  const unsigned long colour = strtoul(argv[1], NULL, 16), desktop = strtoul(argv[2], NULL, 16);
  const long colour_pixels = strtol(argv[3], NULL, 10);
  char** command = NULL;
  char** env = command_environment(argv + 5, &command);
  if (env == NULL) return 2;

  Display* display = open_root_watch();
  if (display == NULL) return 1;
  pid_t pid;
  if (posix_spawn(&pid, command[0], NULL, NULL, command, env) != 0) {
    perror(command[0]);
    return 1;
  }
  const double start = now_us();
  double mapped_at = -1, unmapped_at = -1, whole = -1, restored = -1;
  Window shown = None;
  int x = 0, y = 0;
  unsigned w = 0, h = 0;
  while (now_us() - start < 60e6 && restored < 0) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && shown == None) {
        shown = event.xmap.window;
        mapped_at = now_us();
        Window root;
        unsigned border, depth;
        XGetGeometry(display, shown, &root, &x, &y, &w, &h, &border, &depth);
      } else if ((event.type == UnmapNotify && event.xunmap.window == shown) ||
                 (event.type == DestroyNotify && event.xdestroywindow.window == shown)) {
        if (unmapped_at < 0) unmapped_at = now_us();
      }
    }
    long colours = 0, desktops = 0;
    if (shown != None && whole < 0 && unmapped_at < 0) {
      count(display, x, y, w, h, colour, desktop, &colours, &desktops);
      if (colours == colour_pixels && desktops == (long)w * h - colour_pixels) whole = now_us() - mapped_at;
    } else if (unmapped_at >= 0) {
      count(display, x, y, w, h, colour, desktop, &colours, &desktops);
      if (desktops == (long)w * h) restored = now_us() - unmapped_at;
    } else {
      struct pollfd fd = {.fd = ConnectionNumber(display), .events = POLLIN};
      poll(&fd, 1, 1);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  printf("%.0f %.0f\n", whole, restored);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
