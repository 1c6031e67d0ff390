// wave_file_target.cpp: the wave file reader on any bytes. It never asks for bytes past the
// file's end, and a wave it plays has a format the audio drivers take and whole frames that
// lie inside the file.
#include <algorithm>
#include <cstdint>

#include "check.h"
#include "mci/wave_file.h"

using vek::testing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vek::mci::Wave wave =
      vek::mci::ReadWave(size, [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        Require(offset <= size && out.size() <= size - offset, "reads inside the file");
        std::copy_n(data + offset, out.size(), out.begin());
        return true;
      });
  if (wave.status != vek::mci::WaveStatus::Ok) return 0;
  const vek::drivers::AudioFormat& format = wave.format;
  Require(
      format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32 || format.bits == 64,
      "a sample size the drivers take");
  Require(format.channels >= 1 && format.channels <= 8, "1 to 8 channels");
  Require(format.rate >= vek::mci::kMinWaveRate && format.rate <= vek::mci::kMaxWaveRate, "a rate in range");
  const std::uint64_t bytes = wave.frames * static_cast<std::uint64_t>(format.FrameBytes());
  Require(wave.data_offset <= size && bytes <= size - wave.data_offset, "frames inside the file");
  return 0;
}
