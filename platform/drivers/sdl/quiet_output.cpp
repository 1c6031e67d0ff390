// quiet_output.cpp: silencing SDL, the ALSA library and whatever else SDL loads.
//
// SDL writes its log to stderr, the ALSA library prints its configuration errors ("ALSA
// lib ...: Unknown PCM") while SDL probes for a device, libpulse reports a malformed
// client.conf, some back ends print on their own, and SDL writes an ALSA device's failure
// during play ("ALSA write failed") straight to stderr. SDL's log and ALSA's reports take a
// function for their messages, given one that drops them; for the rest, stdout and stderr
// point at /dev/null while SDL is in use. vek writes nothing to either, so nothing of its
// own is lost. A sanitizer's report is told to go to the real stderr meanwhile, so a
// sanitizer build still shows it.
#include "drivers/sdl/quiet_output.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

// Present only in a sanitizer build: where its reports are written.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace vek::sdl {
namespace {

void DropSdlMessage(void*, int, SDL_LogPriority, const char*) {}

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);

struct Console {
  std::mutex mutex;    // guards the fields below
  bool quiet = false;  // stdout and stderr point at /dev/null
  int saved_out = -1;  // the process's stdout meanwhile, if it had one
  int saved_err = -1;  // the same for stderr
};

Console& TheConsole() {
  static Console console;
  return console;
}

void ReportSanitizerTo(int fd) {
  if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<long>(fd)));
}

}  // namespace

void QuietOutput() {
  static std::once_flag once;
  std::call_once(once, [] {
    SDL_LogSetOutputFunction(&DropSdlMessage, nullptr);
    // The same copy of the library that SDL opens when it tries ALSA; it stays loaded so
    // that the handler set here is the one SDL's calls see.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
      using SetHandler = int (*)(AlsaHandler);
      if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&DropAlsaMessage);
    }
  });
  Console& console = TheConsole();
  std::lock_guard lock(console.mutex);
  if (console.quiet) return;
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  console.saved_out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  console.saved_err = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (console.saved_err >= 0) ReportSanitizerTo(console.saved_err);
  ::dup2(null, 1);
  ::dup2(null, 2);
  ::close(null);
  console.quiet = true;
}

void EndQuietOutput() {
  Console& console = TheConsole();
  std::lock_guard lock(console.mutex);
  if (!console.quiet) return;
  console.quiet = false;
  std::fflush(stdout);
  std::fflush(stderr);
  for (auto [saved, fd] : {std::pair{&console.saved_out, 1}, std::pair{&console.saved_err, 2}}) {
    if (*saved < 0) continue;
    ::dup2(*saved, fd);
    ::close(*saved);
    *saved = -1;
  }
  ReportSanitizerTo(2);
}

}  // namespace vek::sdl
