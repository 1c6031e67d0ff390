// devices.cpp: the display and sound device probes. The display is asked through libX11
// and libXext opened at run time (the libraries vek's display module uses), the sound
// device through the layer's own audio driver, so the answer is the one vek would get.
#include "devices.h"

#include <dlfcn.h>

#include <cstdlib>

#include "kernel/modules.h"
#include "mci/testing.h"

namespace vekctl {
namespace {

// An open library, closed again with the object.
class Library {
 public:
  explicit Library(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  template <typename Function>
  Function Find(const char* symbol) const {
    return handle_ ? reinterpret_cast<Function>(dlsym(handle_, symbol)) : nullptr;
  }

 private:
  void* handle_;  // from dlopen, or null
};

// Hears nothing: the probe never plays.
class NoEvents final : public vek::drivers::AudioEvents {
 public:
  void PlayEnded() override {}
  void PlayFailed() override {}
};

}  // namespace

Reach ProbeDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return {false, "DISPLAY is not set, so there is no screen to show on"};
  const std::string display = std::string("DISPLAY=") + name;
  if (!vek::ModuleEntryPoint("vek-x11.so", "vek_display_module_open")) {
    return {false,
            "vek's display module vek-x11.so is missing (it belongs next to vek or in "
            "vek's module folder), or libX11 is not installed"};
  }

  using Open = void* (*)(const char*);
  using Close = int (*)(void*);
  using ScreenOf = int (*)(void*);
  using Size = int (*)(void*, int);
  using QueryShape = int (*)(void*, int*, int*);
  const Library x11("libX11.so.6");
  const Library xext("libXext.so.6");
  const auto open = x11.Find<Open>("XOpenDisplay");
  const auto close = x11.Find<Close>("XCloseDisplay");
  const auto screen_of = x11.Find<ScreenOf>("XDefaultScreen");
  const auto width_of = x11.Find<Size>("XDisplayWidth");
  const auto height_of = x11.Find<Size>("XDisplayHeight");
  const auto query_shape = xext.Find<QueryShape>("XShapeQueryExtension");
  if (!open || !close || !screen_of || !width_of || !height_of || !query_shape) {
    return {false, "libX11 or libXext cannot be loaded"};
  }
  void* connection = open(nullptr);
  if (!connection) return {false, display + ": no X server answers there"};
  int event_base = 0;
  int error_base = 0;
  const bool shape = query_shape(connection, &event_base, &error_base) != 0;
  const int screen = screen_of(connection);
  const std::string size =
      std::to_string(width_of(connection, screen)) + "x" + std::to_string(height_of(connection, screen));
  close(connection);
  if (!shape) {
    return {false, display +
                       ": the X server lacks the SHAPE extension, so the white of the "
                       "picture would not be left out"};
  }
  return {true, display + ": reachable, screen " + size + ", with SHAPE"};
}

Reach ProbeSoundDevice(const vek::drivers::AudioFormat& format) {
  std::string driver;
  if (const char* name = std::getenv("SDL_AUDIODRIVER"); name && *name) {
    driver = std::string(" (SDL_AUDIODRIVER=") + name + ")";
  }
  vek::drivers::AudioDriver* audio = vek::drivers::Audio();
  if (!audio) {
    return {false,
            "vek's sound module vek-sdl.so is missing (it belongs next to vek or in "
            "vek's module folder), or SDL2 is not installed"};
  }
  NoEvents events;
  const bool opens = audio->Open(format, events) != nullptr;
  // The driver closes a device on a thread of its own, and SDL holds the console until it
  // is shut down; letting the driver go waits for both, so what vekctl prints next is seen.
  // The next use of sound (a preview's) opens the module afresh.
  vek::testing::UseAudioModule();
  if (!opens) return {false, "no sound device could be opened" + driver};
  return {true, "a sound device opens" + driver};
}

}  // namespace vekctl
