// wave_file.h: reading the header of a RIFF WAVE file.
//
// The reader walks the file's chunks through a random-access read of the file's bytes, so
// that it finds the format and where the sound frames lie without reading the frames
// themselves; the frames are read later, as they play (wave_stream.h). Every read is
// bounded by the file's size, so no file, however made, can make it look past its end.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "drivers/audio.h"

namespace vek::mci {

enum class WaveStatus {
  Ok,
  Malformed,    // not a RIFF WAVE file, or one whose structure contradicts itself
  Unsupported,  // a well-formed file in a format that is not played
  NotFound,     // there is no regular file at the path
  Unreadable,   // the file is there but reading it failed
};

struct Wave {
  WaveStatus status = WaveStatus::Malformed;  // whether the fields below mean anything
  drivers::AudioFormat format;                // how the frames are coded
  std::uint64_t data_offset = 0;              // where the first frame starts in the file
  std::uint64_t frames = 0;                   // whole frames from there
};

// The lowest and highest frame rates played.
inline constexpr int kMinWaveRate = 1000;
inline constexpr int kMaxWaveRate = 384000;

// Fills `out` with the file's bytes from `offset`; false when they cannot be read. Never
// asked for bytes past the file's size.
using ReadBytesAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// Reads the header of a wave file of `size` bytes through `read`.
Wave ReadWave(std::uint64_t size, const ReadBytesAt& read);
// Reads the header of a wave file held in `bytes`.
Wave ParseWave(std::span<const std::uint8_t> bytes);

}  // namespace vek::mci
