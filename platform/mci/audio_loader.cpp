// audio_loader.cpp: which audio driver the layer uses, and loading the SDL module on first
// use.
//
// A test installs its own driver; otherwise the first call of Audio() opens the module
// vek-sdl.so, looked for next to the running executable and then in the installed module
// folder, and asks its entry point for a driver. A run that never opens a sound never loads
// the module, and so never maps libSDL2.
#include "drivers/audio.h"
#include "drivers/driver_slot.h"
#include "mci/testing.h"

namespace vek::drivers {
namespace {

DriverSlot<AudioDriver, vek_audio_table>& Slot() {
  static DriverSlot<AudioDriver, vek_audio_table> slot("vek-sdl.so", VEK_AUDIO_MODULE_ENTRY, ExportAudio,
                                                       ImportAudio);
  return slot;
}

}  // namespace

AudioDriver* Audio() { return Slot().Get(); }

void InstallAudio(std::unique_ptr<AudioDriver> driver) { Slot().Install(std::move(driver)); }

}  // namespace vek::drivers

namespace vek::testing {

void UseAudioModule() { drivers::Slot().Forget(); }

}  // namespace vek::testing
