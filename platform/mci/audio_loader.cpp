// audio_loader.cpp: which audio driver the layer uses, and loading the SDL module on first
// use.
//
// A test installs its own driver; otherwise the first call of Audio() opens the module
// vek-sdl.so, looked for next to the running executable and then in the installed module
// folder, and asks its entry point for a driver. A run that never opens a sound never loads
// the module, and so never maps libSDL2.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

#include "drivers/audio.h"
#include "mci/testing.h"

#ifndef VEK_MODULE_DIR
#error "VEK_MODULE_DIR names the installed module folder"
#endif

namespace vek::drivers {
namespace {

struct AudioState {
  std::mutex mutex;                      // guards the fields below
  std::unique_ptr<AudioDriver> driver;   // the driver, once loaded or installed
  bool decided = false;                  // installed, or loading was tried
};

AudioState& State() {
  static AudioState state;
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

std::unique_ptr<AudioDriver> LoadModule() {
  using Open = AudioDriver* (*)();
  const std::string candidates[] = {ExecutableFolder() + "vek-sdl.so", std::string(VEK_MODULE_DIR "/vek-sdl.so")};
  for (const std::string& path : candidates) {
    if (path.empty() || path.front() != '/') continue;
    // The module stays loaded for the life of the process: its driver's code is in it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) continue;
    auto open = reinterpret_cast<Open>(dlsym(module, "vek_audio_module_open"));
    if (!open) continue;
    return std::unique_ptr<AudioDriver>(open());
  }
  return nullptr;
}

}  // namespace

AudioDriver* Audio() {
  AudioState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.decided) {
    state.driver = LoadModule();
    state.decided = true;
  }
  return state.driver.get();
}

void InstallAudio(std::unique_ptr<AudioDriver> driver) {
  AudioState& state = State();
  std::lock_guard lock(state.mutex);
  state.driver = std::move(driver);
  state.decided = true;
}

}  // namespace vek::drivers

namespace vek::testing {

void UseAudioModule() {
  drivers::AudioState& state = drivers::State();
  std::lock_guard lock(state.mutex);
  state.driver.reset();
  state.decided = false;
}

}  // namespace vek::testing
