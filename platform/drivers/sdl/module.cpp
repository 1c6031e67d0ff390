// module.cpp: the entry point of vek-sdl.so, the module the layer opens for sound.
#include "drivers/sdl/sdl_audio.h"

extern "C" __attribute__((visibility("default"))) vek::drivers::AudioDriver* vek_audio_module_open() {
  return vek::sdl::NewAudioDriver().release();
}
