// module.cpp: the entry point of vek-sdl.so, the module the layer opens for sound.
#include <type_traits>

#include "drivers/sdl/sdl_audio.h"
#include "kernel/no_throw.h"

extern "C" __attribute__((visibility("default"))) const vek_audio_table* vek_audio_module_open() {
  return vek::NoThrow<const vek_audio_table*>(
      nullptr, [] { return vek::drivers::ExportAudio(vek::sdl::NewAudioDriver()); });
}

// The type the layer looks the entry point up as.
static_assert(std::is_same_v<decltype(&vek_audio_module_open), vek_audio_module_open_fn>);
