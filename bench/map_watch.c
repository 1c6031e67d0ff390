/* map_watch.c: times a program's first top-level window on the X server. Watches the root
** window for maps and unmaps of its children, starts the command, and prints three times in
** microseconds from the start: the first window mapped, that window unmapped (or
** destroyed), and the command's exit; -1 for what never happened. Then the command's peak
** RSS in kilobytes, and, when VEK_DEVICE_LOG names the log of device_writes.so, the
** microseconds from the device taking the sound's last frame to the unmap (or -1). With
** --kill, the command is killed as soon as its window is mapped.
**
** Usage: map_watch [--kill] -- [NAME=VALUE...] COMMAND...   (on $DISPLAY)
*/
#include <X11/Xlib.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include "command_env.h"
#include "root_watch.h"

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

/* The last time in the device log, in microseconds of the monotonic clock, or -1. */
static double last_device_write_us(void) {
  const char* path = getenv("VEK_DEVICE_LOG");
  FILE* log = path ? fopen(path, "r") : NULL;
  if (log == NULL) return -1;
  long long t, last = -1;
  while (fscanf(log, "%lld", &t) == 1) last = t;
  fclose(log);
  return last < 0 ? -1 : last / 1e3;
}

int main(int argc, char** argv) {
  const int kill_on_map = argc > 1 && strcmp(argv[1], "--kill") == 0;
  if (argc < 3 + kill_on_map || strcmp(argv[1 + kill_on_map], "--") != 0) {
    fprintf(stderr, "usage: %s [--kill] -- [NAME=VALUE...] COMMAND...\n", argv[0]);
    return 2;
  }
  char** command = NULL;
  char** env = command_environment(argv + 2 + kill_on_map, &command);
  if (env == NULL) return 2;

  Display* display = open_root_watch();
  if (display == NULL) return 1;

  const double start = now_us();
  pid_t pid;
  if (posix_spawn(&pid, command[0], NULL, NULL, command, env) != 0) {
    perror(command[0]);
    return 1;
  }
  double mapped = -1, unmapped = -1, exited = -1;
  Window shown = None;
  int status = 0;
  struct rusage usage = {0};
  while (exited < 0 || (mapped >= 0 && unmapped < 0 && now_us() - start < 30e6)) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      const double at = now_us() - start;
      if (event.type == MapNotify && shown == None) {
        shown = event.xmap.window;
        mapped = at;
        if (kill_on_map) kill(pid, SIGKILL);
      } else if ((event.type == UnmapNotify && event.xunmap.window == shown) ||
                 (event.type == DestroyNotify && event.xdestroywindow.window == shown)) {
        if (unmapped < 0) unmapped = at;
      }
    }
    if (exited < 0 && wait4(pid, &status, WNOHANG, &usage) == pid) {
      exited = now_us() - start;
      continue;
    }
    struct pollfd fd = {.fd = ConnectionNumber(display), .events = POLLIN};
    poll(&fd, 1, 1);
  }
  XCloseDisplay(display);
  const double device = last_device_write_us();
  printf("%.0f %.0f %.0f %ld %.0f\n", mapped, unmapped, exited, usage.ru_maxrss,
         device < 0 || unmapped < 0 ? -1 : unmapped + start - device);
  return (WIFEXITED(status) && WEXITSTATUS(status) == 0) || kill_on_map ? 0 : 1;
}
