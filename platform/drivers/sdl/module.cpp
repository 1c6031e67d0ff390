// module.cpp: the entry point of vek-sdl.so, the module the layer opens for sound.
#include "drivers/sdl/sdl_audio.h"
#include "kernel/no_throw.h"

extern "C" __attribute__((visibility("default"))) const vek_audio_table* vek_audio_module_open() {
  return vek::NoThrow<const vek_audio_table*>(nullptr, [] { return vek::drivers::ExportAudio(vek::sdl::NewAudioDriver()); });
}
