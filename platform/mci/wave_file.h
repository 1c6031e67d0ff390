// wave_file.h: reading a RIFF WAVE file held in memory.
//
// The reader takes the file's bytes as they came from the disk and finds the format and the
// sound frames in them, without copying the frames. Every read goes through a bounded
// reader, so no file, however made, can make it look past the end of the buffer.
#pragma once

#include <cstdint>
#include <span>

#include "drivers/audio.h"

namespace vek::mci {

enum class WaveStatus {
  Ok,
  Malformed,    // not a RIFF WAVE file, or one whose structure contradicts itself
  Unsupported,  // a well-formed file in a format that is not played
};

struct Wave {
  WaveStatus status = WaveStatus::Malformed;  // whether the fields below mean anything
  drivers::AudioFormat format;                // how the frames are coded
  std::span<const std::uint8_t> frames;       // whole frames, inside the parsed buffer
};

// The lowest and highest frame rates played.
inline constexpr int kMinWaveRate = 1000;
inline constexpr int kMaxWaveRate = 384000;

// Reads a wave file from `bytes`; the result's frames point into `bytes`.
Wave ParseWave(std::span<const std::uint8_t> bytes);

}  // namespace vek::mci
