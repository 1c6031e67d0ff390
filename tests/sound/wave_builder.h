// wave_builder.h: wave files made in memory for the sound tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "little_endian.h"

namespace vek::testing {

using Bytes = std::vector<std::uint8_t>;

// One chunk: its name, its size as written (normally the body's), its body and, for an odd
// size, the pad byte.
inline Bytes Chunk(const char* id, const Bytes& body, bool pad = true) {
  Bytes b(id, id + 4);
  Put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && body.size() % 2) b.push_back(0);
  return b;
}

struct Fmt {
  std::uint32_t tag = 1;          // WAVE_FORMAT_*
  std::uint32_t channels = 2;     // as written
  std::uint32_t rate = 8000;      // as written
  std::uint32_t bits = 16;        // as written
  std::uint32_t block_align = 0;  // 0: channels * bits / 8
  std::uint32_t sub_tag = 0;      // for WAVE_FORMAT_EXTENSIBLE: the tag in the sub-format
};

inline Bytes FmtBody(const Fmt& f) {
  Bytes b;
  const std::uint32_t align = f.block_align ? f.block_align : f.channels * f.bits / 8;
  Put16(b, f.tag);
  Put16(b, f.channels);
  Put32(b, f.rate);
  Put32(b, f.rate * align);
  Put16(b, align);
  Put16(b, f.bits);
  if (f.tag == 0xFFFE) {
    Put16(b, 22);
    Put16(b, f.bits);
    Put32(b, 0);
    Put16(b, f.sub_tag);
    const std::uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
  }
  return b;
}

// "RIFF", the size of what follows, "WAVE" and the chunks.
inline Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b{'R', 'I', 'F', 'F'};
  Put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A plain file: "fmt " then "data".
inline Bytes WaveFile(const Fmt& f, const Bytes& data) {
  return Riff({Chunk("fmt ", FmtBody(f)), Chunk("data", data)});
}

// `frames` frames of 16-bit stereo whose every sample differs from its neighbours and none
// is zero, so a copy that is shifted, cut or repeated shows.
inline Bytes Tone16(std::size_t frames) {
  Bytes b;
  for (std::size_t i = 0; i < frames * 2; ++i)
    Put16(b, static_cast<std::uint16_t>(1000 + (i * 7919) % 20000));
  return b;
}

inline std::filesystem::path WriteTemp(const std::string& name, const Bytes& bytes) {
  const auto path =
      std::filesystem::temp_directory_path() / ("vek-sound-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace vek::testing
