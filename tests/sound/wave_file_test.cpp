// The wave reader: which files play, in which format, and which are refused and why.
#include <gtest/gtest.h>

#include "mci/wave_file.h"
#include "wave_builder.h"

namespace vek::sound_test {
namespace {

using drivers::SampleType;
using mci::ParseWave;
using mci::WaveStatus;

struct GoodCase {
  const char* name;
  Fmt fmt;
  SampleType type;
};

// Every format that plays is read with its own sample type, width, channels and rate, and
// the frames are exactly the data chunk's.
TEST(WaveFile, ReadsEveryPlayedFormat) {
  const GoodCase cases[] = {
      {"pcm 8 mono", {.tag = 1, .channels = 1, .rate = 11025, .bits = 8}, SampleType::Integer},
      {"pcm 16 stereo", {.tag = 1, .channels = 2, .rate = 44100, .bits = 16}, SampleType::Integer},
      {"pcm 24", {.tag = 1, .channels = 2, .rate = 48000, .bits = 24}, SampleType::Integer},
      {"pcm 32", {.tag = 1, .channels = 1, .rate = 96000, .bits = 32}, SampleType::Integer},
      {"float 32", {.tag = 3, .channels = 2, .rate = 44100, .bits = 32}, SampleType::Float},
      {"float 64", {.tag = 3, .channels = 1, .rate = 22050, .bits = 64}, SampleType::Float},
      {"extensible pcm 24 5.1", {.tag = 0xFFFE, .channels = 6, .rate = 48000, .bits = 24, .sub_tag = 1}, SampleType::Integer},
      {"extensible float 32 7.1", {.tag = 0xFFFE, .channels = 8, .rate = 48000, .bits = 32, .sub_tag = 3}, SampleType::Float},
      {"extensible pcm 16 3 channels", {.tag = 0xFFFE, .channels = 3, .rate = 8000, .bits = 16, .sub_tag = 1}, SampleType::Integer},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t frame = c.fmt.channels * c.fmt.bits / 8;
    Bytes data(frame * 5);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 1);
    const Bytes file = WaveFile(c.fmt, data);
    const mci::Wave wave = ParseWave(file);
    ASSERT_EQ(wave.status, WaveStatus::Ok);
    EXPECT_EQ(wave.format.type, c.type);
    EXPECT_EQ(wave.format.bits, static_cast<int>(c.fmt.bits));
    EXPECT_EQ(wave.format.channels, static_cast<int>(c.fmt.channels));
    EXPECT_EQ(wave.format.rate, static_cast<int>(c.fmt.rate));
    EXPECT_EQ(Bytes(wave.frames.begin(), wave.frames.end()), data);
  }
}

// Chunks come in any order, unknown ones (odd-sized too) are skipped with their pad byte,
// the first "data" chunk counts, a last frame cut short is dropped, bytes after the RIFF
// size are not sound, and a missing pad byte at the very end is forgiven.
TEST(WaveFile, FindsTheSoundWhateverTheChunkLayout) {
  const Fmt mono16{.tag = 1, .channels = 1, .rate = 8000, .bits = 16};
  const Bytes data{1, 2, 3, 4, 5, 6};
  const Bytes fmt = Chunk("fmt ", FmtBody(mono16));
  Bytes trailing = WaveFile(mono16, data);
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  Bytes unpadded = Riff({fmt, Chunk("data", {1, 2, 3, 4, 5, 6, 7}, false)});
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"data before fmt", Riff({Chunk("data", data), fmt})},
      {"odd unknown chunks between", Riff({Chunk("LIST", {9, 9, 9}), fmt, Chunk("fact", {1}), Chunk("data", data)})},
      {"second data chunk ignored", Riff({fmt, Chunk("data", data), Chunk("data", {7, 7})})},
      {"partial last frame", Riff({fmt, Chunk("data", {1, 2, 3, 4, 5, 6, 7})})},
      {"bytes after the riff", trailing},
      {"last pad byte missing", unpadded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mci::Wave wave = ParseWave(c.file);
    ASSERT_EQ(wave.status, WaveStatus::Ok);
    EXPECT_EQ(Bytes(wave.frames.begin(), wave.frames.end()), data);
  }
}

Bytes WithU32(Bytes b, std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}

// Broken files are malformed and well-formed files in formats we do not play are
// unsupported; neither ever reads past the end.
TEST(WaveFile, RefusesBrokenAndUnplayableFiles) {
  const Fmt stereo16{.tag = 1, .channels = 2, .rate = 8000, .bits = 16};
  const Bytes good = WaveFile(stereo16, Tone16(8));
  const std::size_t data_size_at = 12 + 8 + 16 + 4;  // after "fmt " and its 16 bytes, "data"
  Bytes short_extensible = FmtBody({.tag = 0xFFFE, .sub_tag = 1});
  short_extensible.resize(30);
  struct Case {
    const char* name;
    Bytes file;
    WaveStatus status;
  } cases[] = {
      {"empty", {}, WaveStatus::Malformed},
      {"not riff", WithU32(good, 0, 0x46464952 + 1), WaveStatus::Malformed},
      {"not wave", WithU32(good, 8, 0x20495641), WaveStatus::Malformed},
      {"truncated", Bytes(good.begin(), good.end() - 5), WaveStatus::Malformed},
      {"riff size beyond the file", WithU32(good, 4, 0xFFFFFFF0), WaveStatus::Malformed},
      {"data size beyond the file", WithU32(good, data_size_at, 0x7FFFFFFF), WaveStatus::Malformed},
      {"fmt size beyond the file", WithU32(good, 16, 0xFFFFFFFF), WaveStatus::Malformed},
      {"no data chunk", Riff({Chunk("fmt ", FmtBody(stereo16))}), WaveStatus::Malformed},
      {"no fmt chunk", Riff({Chunk("data", Tone16(2))}), WaveStatus::Malformed},
      {"short fmt", Riff({Chunk("fmt ", {1, 0, 2, 0}), Chunk("data", Tone16(2))}), WaveStatus::Malformed},
      {"short extensible fmt", Riff({Chunk("fmt ", short_extensible), Chunk("data", Tone16(2))}), WaveStatus::Malformed},
      {"no channels", WaveFile({.channels = 0}, Tone16(2)), WaveStatus::Malformed},
      {"rate 0", WaveFile({.rate = 0}, Tone16(2)), WaveStatus::Malformed},
      {"block align lies", WaveFile({.block_align = 3}, Tone16(2)), WaveStatus::Malformed},
      {"65535 channels", WaveFile({.channels = 65535, .block_align = 4}, Tone16(2)), WaveStatus::Unsupported},
      {"9 channels", WaveFile({.channels = 9}, Tone16(9)), WaveStatus::Unsupported},
      {"absurd rate", WaveFile({.rate = 4000000000u}, Tone16(2)), WaveStatus::Unsupported},
      {"rate 1 Hz", WaveFile({.rate = 1}, Tone16(2)), WaveStatus::Unsupported},
      {"adpcm", WaveFile({.tag = 2, .bits = 4, .block_align = 2048}, Tone16(2)), WaveStatus::Unsupported},
      {"12-bit pcm", WaveFile({.bits = 12, .block_align = 4}, Tone16(2)), WaveStatus::Unsupported},
      {"16-bit float", WaveFile({.tag = 3, .bits = 16}, Tone16(2)), WaveStatus::Unsupported},
      {"extensible of an unknown sub-format", WaveFile({.tag = 0xFFFE, .sub_tag = 0x55}, Tone16(2)), WaveStatus::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseWave(c.file).status, c.status);
  }
}

// Every cut of a good file is read without running past its end, and none of them plays.
TEST(WaveFile, EveryPrefixOfAFileIsReadSafely) {
  const Bytes good = WaveFile({.tag = 0xFFFE, .channels = 2, .rate = 8000, .bits = 16, .sub_tag = 1}, Tone16(4));
  for (std::size_t size = 0; size < good.size(); ++size) {
    // A copy of exactly `size` bytes, so a read past it is caught by the sanitizers.
    const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_NE(ParseWave(prefix).status, WaveStatus::Ok) << size;
  }
  EXPECT_EQ(ParseWave(good).status, WaveStatus::Ok);
}

}  // namespace
}  // namespace vek::sound_test
