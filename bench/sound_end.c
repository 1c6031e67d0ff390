/* sound_end.c: times a program's popup against its sound. Watches the root window for its
** first mapped child, starts the command, and prints in microseconds from the start: the
** window mapped, the window unmapped (or destroyed), the command's exit; then the peak RSS
** of the command in kilobytes; then, when VEK_DEVICE_LOG names the log of device_writes.so,
** the time from the device taking the sound's last frame to the unmap. -1 for what never
** happened. With --kill, the command is killed as soon as the window is mapped.
**
** Usage: sound_end [--kill] -- [NAME=VALUE...] COMMAND...   (on $DISPLAY)
*/
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

static long long now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* The last time in the device log, or -1. */
static long long last_device_write(void)
{
    const char *path = getenv("VEK_DEVICE_LOG");
    FILE *log = path ? fopen(path, "r") : NULL;
    if (!log) return -1;
    long long t, last = -1;
    while (fscanf(log, "%lld", &t) == 1) last = t;
    fclose(log);
    return last;
}

int main(int argc, char **argv)
{
    int arg = 1, kill_on_map = 0;
    if (arg < argc && strcmp(argv[arg], "--kill") == 0) kill_on_map = 1, arg++;
    if (arg >= argc || strcmp(argv[arg], "--") != 0) {
        fprintf(stderr, "usage: %s [--kill] -- [NAME=VALUE...] COMMAND...\n", argv[0]);
        return 2;
    }
    char **command = argv + arg + 1;
    int settings = 0;
    while (command[settings] != NULL && strchr(command[settings], '=') != NULL) settings++;
    if (command[settings] == NULL) return 2;
    size_t inherited = 0;
    while (environ[inherited] != NULL) inherited++;
    char **env = calloc(inherited + settings + 1, sizeof *env);
    if (env == NULL) return 1;
    memcpy(env, command, settings * sizeof *env);
    memcpy(env + settings, environ, inherited * sizeof *env);
    command += settings;

    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const long long start = now_ns();
    pid_t pid;
    if (posix_spawn(&pid, command[0], NULL, NULL, command, env) != 0) {
        perror(command[0]);
        return 1;
    }
    long long mapped = -1, unmapped = -1, exited = -1;
    Window shown = None;
    struct rusage usage = {0};
    int status = 0;
    while (exited < 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            const long long at = now_ns();
            if (event.type == MapNotify && shown == None) {
                shown = event.xmap.window;
                mapped = at;
                if (kill_on_map) kill(pid, SIGKILL);
            } else if ((event.type == UnmapNotify && event.xunmap.window == shown) ||
                       (event.type == DestroyNotify && event.xdestroywindow.window == shown)) {
                if (unmapped < 0) unmapped = at;
            }
        }
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            exited = now_ns();
            break;
        }
        struct pollfd fd = {.fd = ConnectionNumber(display), .events = POLLIN};
        poll(&fd, 1, 1);
    }
    const long long device = last_device_write();
#define SINCE(t) ((t) < 0 ? -1 : ((t) - start) / 1000)
    printf("%lld %lld %lld %ld %lld\n", SINCE(mapped), SINCE(unmapped), SINCE(exited), usage.ru_maxrss,
           device < 0 || unmapped < 0 ? -1 : (unmapped - device) / 1000);
    return 0;
}
