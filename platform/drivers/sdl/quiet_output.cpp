// quiet_output.cpp: silencing SDL's log and ALSA's error reports.
//
// SDL writes its log to stderr, and the ALSA library prints its configuration errors
// ("ALSA lib ...: Unknown PCM") to stderr while SDL probes for a device. Both take a
// function for their messages; giving them one that drops the message is enough, and
// leaves stderr itself alone, so a sanitizer's report still reaches it.
#include "drivers/sdl/quiet_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <mutex>

namespace vek::sdl {
namespace {

void DropSdlMessage(void*, int, SDL_LogPriority, const char*) {}

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);

}  // namespace

void QuietOutput() {
  static std::once_flag once;
  std::call_once(once, [] {
    SDL_LogSetOutputFunction(&DropSdlMessage, nullptr);
    // The same copy of the library that SDL opens when it tries ALSA; it stays loaded so
    // that the handler set here is the one SDL's calls see.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
      using SetHandler = int (*)(AlsaHandler);
      if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&DropAlsaMessage);
    }
  });
}

}  // namespace vek::sdl
