// sdl_audio.h: the audio driver on SDL2's audio subsystem.
#pragma once

#include <memory>

#include "drivers/audio.h"

namespace vek::sdl {

// A driver whose outputs are SDL audio devices, chosen by SDL as usual (SDL_AUDIODRIVER
// and SDL's default device are honoured).
std::unique_ptr<drivers::AudioDriver> NewAudioDriver();

}  // namespace vek::sdl
