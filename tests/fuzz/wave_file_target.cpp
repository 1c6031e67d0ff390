// wave_file_target.cpp: the wave file reader on any bytes. A wave it plays must have a
// format the audio drivers take and whole frames that lie inside the bytes it was given.
#include <cstdint>

#include "check.h"
#include "mci/wave_file.h"

using vek::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vek::mci::Wave wave = vek::mci::ParseWave({data, size});
  if (wave.status != vek::mci::WaveStatus::Ok) return 0;
  const vek::drivers::AudioFormat& format = wave.format;
  Require(format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32 || format.bits == 64,
          "a sample size the drivers take");
  Require(format.channels >= 1 && format.channels <= 8, "1 to 8 channels");
  Require(format.rate >= vek::mci::kMinWaveRate && format.rate <= vek::mci::kMaxWaveRate, "a rate in range");
  Require(wave.frames.size() % std::size_t(format.FrameBytes()) == 0, "whole frames");
  if (wave.frames.empty()) return 0;
  Require(wave.frames.data() >= data && wave.frames.data() + wave.frames.size() <= data + size,
          "frames inside the file");
  // Touch the first and last byte, so that the sanitizer sees a frame outside the buffer.
  Require(wave.frames.front() + wave.frames.back() < 512, "bytes are bytes");
  return 0;
}
