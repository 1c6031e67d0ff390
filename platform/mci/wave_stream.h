// wave_stream.h: a wave file on disk: its header read when it is opened, its frames read
// from the file as they are played.
#pragma once

#include <cstdint>
#include <span>

#include "drivers/audio.h"
#include "kernel/source_reader.h"
#include "mci/wave_file.h"

namespace vek::mci {

class WaveStream final : public drivers::AudioSource {
 public:
  // Opens the file at `path` and reads its header. The file stays open only when the
  // result's status is Ok.
  const Wave& Open(const char* path);
  const Wave& wave() const { return wave_; }

  std::uint64_t Frames() const override { return wave_.frames; }
  bool Read(std::uint64_t first, std::span<std::uint8_t> out) override;

 private:
  FileSource file_;  // the open file
  Wave wave_;        // its header
};

// What the file at `path` holds: its status, its format and its length in frames.
Wave DescribeWaveFile(const char* path);

}  // namespace vek::mci
