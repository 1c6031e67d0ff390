// wave_stream.cpp: a wave file read through the layer's file reader.
//
// The frames are read from the file as the driver's reading thread asks for them. A file
// that shrinks while it plays ends the play as a failed read.
#include "mci/wave_stream.h"

namespace vek::mci {

const Wave& WaveStream::Open(const char* path) {
  wave_ = Wave{};
  switch (file_.Open(path)) {
    case FileSource::Opened::kOk:
      break;
    case FileSource::Opened::kMissing:
      wave_.status = WaveStatus::NotFound;
      return wave_;
    case FileSource::Opened::kUnreadable:
      wave_.status = WaveStatus::Unreadable;
      return wave_;
  }
  wave_ = ReadWave(file_.Size(), [this](std::uint64_t offset, std::span<std::uint8_t> out) {
    return file_.ReadAt(offset, out);
  });
  if (wave_.status != WaveStatus::Ok) file_.Close();
  return wave_;
}

bool WaveStream::Read(std::uint64_t first, std::span<std::uint8_t> out) {
  return file_.ReadAt(wave_.data_offset + first * static_cast<std::uint64_t>(wave_.format.FrameBytes()), out);
}

Wave DescribeWaveFile(const char* path) {
  WaveStream stream;
  return stream.Open(path);
}

}  // namespace vek::mci
