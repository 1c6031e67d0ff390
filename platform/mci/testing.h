// testing.h: the sound device's hooks for tests. The virtual sound card itself is in
// drivers/memory/sound.h.
#pragma once

#include <cstddef>

namespace vek::testing {

// The number of "waveaudio" devices open now.
std::size_t OpenSoundDevices();
// Drops the installed audio driver, waiting for the devices it is still closing: the next
// open loads the SDL module, as a run does.
void UseAudioModule();

}  // namespace vek::testing
