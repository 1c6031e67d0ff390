// sample_conversion.h: wave frames to the 32-bit float frames the SDL output is opened with.
//
// SDL converts float frames to whatever the hardware takes, but it cannot open 24-bit or
// 64-bit samples, nor every channel count: every sample is turned to float here, and
// channel counts without a standard speaker layout in SDL are mixed down to stereo.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "drivers/audio.h"

namespace vek::sdl {

// The channels of the output for frames of `channels` channels.
int OutputChannels(int channels);

// Appends `frames` (whole frames in `format`) to `out` as float frames of
// OutputChannels(format.channels) channels, each sample in [-1, 1].
void ConvertFrames(const drivers::AudioFormat& format, std::span<const std::uint8_t> frames,
                   std::vector<float>& out);

}  // namespace vek::sdl
