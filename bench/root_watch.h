/* root_watch.h: the X connection a benchmark watcher starts with: the display of $DISPLAY,
** told of every map, unmap and destruction among the root window's children, and in step
** with the server before the watched command starts. */
#ifndef VEK_BENCH_ROOT_WATCH_H
#define VEK_BENCH_ROOT_WATCH_H

#include <X11/Xlib.h>
#include <stdio.h>

/* The watching connection, or NULL (said on stderr) when the display cannot be opened. */
static Display* open_root_watch(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "cannot open the display\n");
    return NULL;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  return display;
}

#endif
