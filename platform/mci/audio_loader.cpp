// audio_loader.cpp: which audio driver the layer uses, and loading the SDL module on first
// use.
//
// A test installs its own driver; otherwise the first call of Audio() opens the module
// vek-sdl.so, looked for next to the running executable and then in the installed module
// folder, and asks its entry point for a driver. A run that never opens a sound never loads
// the module, and so never maps libSDL2.
#include <mutex>

#include "drivers/audio.h"
#include "kernel/modules.h"
#include "mci/testing.h"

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

std::unique_ptr<AudioDriver> LoadModule() {
  using Open = AudioDriver* (*)();
  auto open = reinterpret_cast<Open>(ModuleEntryPoint("vek-sdl.so", "vek_audio_module_open"));
  return std::unique_ptr<AudioDriver>(open ? open() : nullptr);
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
