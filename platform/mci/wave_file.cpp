// wave_file.cpp: the RIFF WAVE reader.
//
// A file is "RIFF", a size, "WAVE" and then chunks (a four-letter name, a size, the body and
// a pad byte when the size is odd), in any order. Two chunks matter: "fmt " describes the
// frames and "data" holds them; every other chunk is skipped. The format is either a plain
// WAVEFORMATEX (PCM or IEEE float) or WAVE_FORMAT_EXTENSIBLE, whose sub-format names one of
// the two.
#include "mci/wave_file.h"

#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <optional>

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

Wave ParseWave(std::span<const std::uint8_t> bytes) {
  ByteReader file(bytes);
  const std::uint32_t riff = file.U32();
  const std::uint32_t riff_size = file.U32();
  const std::uint32_t wave_id = file.U32();
  if (!file.ok() || riff != FourCC("RIFF") || wave_id != FourCC("WAVE")) return Failed(WaveStatus::Malformed);
  // The RIFF size counts "WAVE" and the chunks; a file shorter than it is truncated. Bytes
  // after it are not part of the file's sound.
  if (riff_size < 4 || riff_size - 4 > file.remaining()) return Failed(WaveStatus::Malformed);

  ByteReader chunks(bytes.subspan(file.position(), riff_size - 4));
  std::optional<std::span<const std::uint8_t>> fmt, data;
  while (chunks.remaining() >= 8) {
    const std::uint32_t id = chunks.U32();
    const std::uint32_t size = chunks.U32();
    if (size > chunks.remaining()) return Failed(WaveStatus::Malformed);
    const auto body = chunks.Bytes(size);
    // The pad byte of an odd chunk; many writers leave it off the last one.
    if (size % 2 == 1 && chunks.remaining() > 0) chunks.Skip(1);
    // The first "fmt " and "data" chunks count; a repeated one is skipped like any other.
    if (id == FourCC("fmt ") && !fmt) fmt = body;
    if (id == FourCC("data") && !data) data = body;
  }
  if (!fmt || !data) return Failed(WaveStatus::Malformed);

  Wave wave;
  wave.status = ReadFormat(*fmt, wave.format);
  if (wave.status != WaveStatus::Ok) return wave;
  // A last frame cut short carries no complete sample for every channel: it is not played.
  const std::size_t frame_bytes = static_cast<std::size_t>(wave.format.FrameBytes());
  wave.frames = data->first(data->size() - data->size() % frame_bytes);
  return wave;
}

}  // namespace vek::mci
