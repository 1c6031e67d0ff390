// wave_file.cpp: the RIFF WAVE reader.
//
// A file is "RIFF", a size, "WAVE" and then chunks (a four-letter name, a size, the body and
// a pad byte when the size is odd), in any order. Two chunks matter: "fmt " describes the
// frames and "data" holds them; every other chunk is skipped. The format is either a plain
// WAVEFORMATEX (PCM or IEEE float) or WAVE_FORMAT_EXTENSIBLE, whose sub-format names one of
// the two.
//
// Files written to a pipe carry sizes their writer could not know: a RIFF size and a "data"
// size of 0, 0xFFFFFFFF or just under 2^31. So the RIFF size does not bound the walk, and
// a "data" chunk claiming more than the file holds, or of size 0 in a file whose RIFF size
// is not its own, runs to the end of the file, as players take it. A chunk cut short by the end of the file
// ends the walk; the sound is then whatever whole frames were found.
#include "mci/wave_file.h"

#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "kernel/byte_reader.h"

namespace vek::mci {
namespace {

using drivers::SampleType;

constexpr std::uint32_t FourCC(const char (&name)[5]) {
  return std::uint32_t(std::uint8_t(name[0])) | std::uint32_t(std::uint8_t(name[1])) << 8 |
         std::uint32_t(std::uint8_t(name[2])) << 16 | std::uint32_t(std::uint8_t(name[3])) << 24;
}

// Bytes 2 to 15 of every sub-format GUID of WAVE_FORMAT_EXTENSIBLE that stands for a plain
// format tag; bytes 0 and 1 hold the tag itself.
constexpr std::array<std::uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Chunks walked before the sound is found; a file of nothing but empty chunks would
// otherwise cost a read for every 8 bytes of it.
constexpr int kMaxChunks = 4096;
// The bytes of a "fmt " chunk that are read: WAVE_FORMAT_EXTENSIBLE's 40.
constexpr std::uint64_t kFormatBytes = 40;

Wave Failed(WaveStatus status) {
  Wave wave;
  wave.status = status;
  return wave;
}

// Reads the "fmt " chunk into `format`; Ok when the file is to be played.
WaveStatus ReadFormat(std::span<const std::uint8_t> body, drivers::AudioFormat& format) {
  ByteReader fmt(body);
  std::uint32_t tag = fmt.U16();
  const std::uint32_t channels = fmt.U16();
  const std::uint32_t rate = fmt.U32();
  fmt.U32();  // bytes per second: follows from the rest, and writers get it wrong
  const std::uint32_t block_align = fmt.U16();
  const std::uint32_t bits = fmt.U16();
  if (!fmt.ok()) return WaveStatus::Malformed;

  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    const std::uint32_t extra = fmt.U16();
    const std::uint32_t valid_bits = fmt.U16();
    fmt.U32();  // speaker positions: channels are played in the file's order
    const auto sub_format = fmt.Bytes(16);
    if (!fmt.ok() || extra < 22 || valid_bits > bits) return WaveStatus::Malformed;
    if (!std::equal(kSubFormatTail.begin(), kSubFormatTail.end(), sub_format.begin() + 2))
      return WaveStatus::Unsupported;
    // Samples with fewer valid bits are left-justified in their container: played as is.
    tag = sub_format[0] | std::uint32_t{sub_format[1]} << 8;
  }
  if (channels == 0 || rate == 0 || bits == 0) return WaveStatus::Malformed;

  if (tag == WAVE_FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
    format.type = SampleType::Integer;
  } else if (tag == WAVE_FORMAT_IEEE_FLOAT && (bits == 32 || bits == 64)) {
    format.type = SampleType::Float;
  } else {
    return WaveStatus::Unsupported;
  }
  // Channel counts beyond 8 cannot be laid out on any speakers we open.
  if (channels > 8 || rate < kMinWaveRate || rate > kMaxWaveRate) return WaveStatus::Unsupported;
  if (block_align != channels * (bits / 8)) return WaveStatus::Malformed;

  format.bits = static_cast<int>(bits);
  format.channels = static_cast<int>(channels);
  format.rate = static_cast<int>(rate);
  return WaveStatus::Ok;
}

}  // namespace

Wave ReadWave(std::uint64_t size, const ReadBytesAt& read) {
  std::array<std::uint8_t, 12> header{};
  if (size < header.size()) return Failed(WaveStatus::Malformed);
  if (!read(0, header)) return Failed(WaveStatus::Unreadable);
  ByteReader file(header);
  const std::uint32_t riff = file.U32();
  const std::uint64_t riff_size = file.U32();
  if (riff != FourCC("RIFF") || file.U32() != FourCC("WAVE")) return Failed(WaveStatus::Malformed);
  // A "data" size of 0 is a size left open, unless the RIFF size was written for this very
  // file: then the chunk is empty.
  const bool sized = riff_size + 8 == size;

  std::vector<std::uint8_t> fmt;
  std::optional<std::uint64_t> data_offset;
  std::uint64_t data_bytes = 0;
  std::uint64_t at = header.size();
  for (int count = 0; at + 8 <= size; ++count) {
    if (count == kMaxChunks) return Failed(WaveStatus::Malformed);
    std::array<std::uint8_t, 8> chunk_header{};
    if (!read(at, chunk_header)) return Failed(WaveStatus::Unreadable);
    ByteReader chunk(chunk_header);
    const std::uint32_t id = chunk.U32();
    const std::uint64_t chunk_size = chunk.U32();
    const std::uint64_t body = at + 8;
    const std::uint64_t left = size - body;
    // The first "fmt " and "data" chunks count; a repeated one is skipped like any other.
    if (id == FourCC("fmt ") && fmt.empty()) {
      if (chunk_size > left) return Failed(WaveStatus::Malformed);
      fmt.resize(static_cast<std::size_t>(std::min(chunk_size, kFormatBytes)));
      if (!read(body, fmt)) return Failed(WaveStatus::Unreadable);
    }
    if (id == FourCC("data") && !data_offset) {
      data_offset = body;
      data_bytes = (chunk_size == 0 && !sized) || chunk_size > left ? left : chunk_size;
      if (data_bytes == left) break;  // the sound runs to the end: nothing follows it
    }
    if (!fmt.empty() && data_offset) break;
    if (chunk_size > left) break;
    // The pad byte of an odd chunk; many writers leave it off the last one.
    at = body + chunk_size + chunk_size % 2;
  }
  if (fmt.empty() || !data_offset) return Failed(WaveStatus::Malformed);

  Wave wave;
  wave.status = ReadFormat(fmt, wave.format);
  if (wave.status != WaveStatus::Ok) return wave;
  // A last frame cut short carries no complete sample for every channel: it is not played.
  wave.data_offset = *data_offset;
  wave.frames = data_bytes / static_cast<std::uint64_t>(wave.format.FrameBytes());
  return wave;
}

Wave ParseWave(std::span<const std::uint8_t> bytes) {
  return ReadWave(bytes.size(), [bytes](std::uint64_t offset, std::span<std::uint8_t> out) {
    const auto from = bytes.subspan(static_cast<std::size_t>(offset), out.size());
    std::copy(from.begin(), from.end(), out.begin());
    return true;
  });
}

}  // namespace vek::mci
