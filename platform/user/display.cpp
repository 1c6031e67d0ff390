// display.cpp: which display the layer uses, and loading the X11 module on first use.
//
// A test installs its own driver; otherwise the first call of Display() opens the module
// vek-x11.so, looked for next to the running executable and then in the installed module
// folder, and asks its entry point for a driver. A run that never needs a display never
// loads the module, and so never maps libX11.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

#include "user/display_state.h"

#ifndef VEK_MODULE_DIR
#error "VEK_MODULE_DIR names the installed module folder"
#endif

namespace vek::user {
namespace {

struct DisplayState {
  std::mutex mutex;                                 // guards the fields below
  std::unique_ptr<drivers::DisplayDriver> driver;   // the display, once open
  bool decided = false;                             // installed, or loading was tried
  bool lost = false;                                // the connection went away
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

// The folder of the running executable, with a trailing slash, or "" when unknown.
std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string folder(path, static_cast<std::size_t>(n));
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string{} : folder.substr(0, slash + 1);
}

std::unique_ptr<drivers::DisplayDriver> LoadModule() {
  using Open = drivers::DisplayDriver* (*)();
  const std::string candidates[] = {ExecutableFolder() + "vek-x11.so", std::string(VEK_MODULE_DIR "/vek-x11.so")};
  for (const std::string& path : candidates) {
    if (path.front() != '/') continue;
    // The module stays loaded for the life of the process: its driver's code is in it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) continue;
    auto open = reinterpret_cast<Open>(dlsym(module, "vek_display_module_open"));
    if (!open) continue;
    return std::unique_ptr<drivers::DisplayDriver>(open());
  }
  return nullptr;
}

}  // namespace

drivers::DisplayDriver* OpenedDisplay() {
  DisplayState& state = State();
  std::lock_guard lock(state.mutex);
  return state.driver.get();
}

void MarkDisplayLost() {
  DisplayState& state = State();
  std::lock_guard lock(state.mutex);
  state.lost = true;
}

bool DisplayLost() {
  DisplayState& state = State();
  std::lock_guard lock(state.mutex);
  return state.lost;
}

}  // namespace vek::user

namespace vek::drivers {

DisplayDriver* Display() {
  user::DisplayState& state = user::State();
  std::lock_guard lock(state.mutex);
  if (!state.decided) {
    state.decided = true;
    state.driver = user::LoadModule();
  }
  return state.driver.get();
}

void InstallDisplay(std::unique_ptr<DisplayDriver> driver) {
  user::DisplayState& state = user::State();
  std::lock_guard lock(state.mutex);
  state.driver = std::move(driver);
  state.decided = true;
  state.lost = false;
}

}  // namespace vek::drivers
