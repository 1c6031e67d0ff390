/* faults_at_map.c: an LD_PRELOAD shim that writes the process's minor page faults, as the
** kernel counts them (getrusage), when it first maps a window: XMapWindow or XMapRaised, as
** the X11 module calls them. The count goes to the file VEK_FAULTS_LOG names, one line.
** libX11 comes in with the module, outside the global scope, so the real calls are looked
** up in it by name.
**
** Build: cc -O2 -shared -fPIC -o faults_at_map.so faults_at_map.c -ldl
*/
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

typedef struct _XDisplay Display;
typedef unsigned long Window;

static void note_first_map(void) {
  static int noted;
  if (noted) return;
  noted = 1;
  struct rusage usage;
  const char* path = getenv("VEK_FAULTS_LOG");
  FILE* log = path ? fopen(path, "w") : NULL;
  if (log == NULL || getrusage(RUSAGE_SELF, &usage) != 0) {
    if (log) fclose(log);
    return;
  }
  fprintf(log, "%ld\n", usage.ru_minflt);
  fclose(log);
}

typedef int (*map_call)(Display*, Window);

static map_call real_call(const char* name) {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  map_call call = x11 ? (map_call)dlsym(x11, name) : NULL;
  if (call == NULL) abort();
  return call;
}

int XMapWindow(Display* display, Window window) {
  static map_call real;
  if (!real) real = real_call("XMapWindow");
  note_first_map();
  return real(display, window);
}

int XMapRaised(Display* display, Window window) {
  static map_call real;
  if (!real) real = real_call("XMapRaised");
  note_first_map();
  return real(display, window);
}
