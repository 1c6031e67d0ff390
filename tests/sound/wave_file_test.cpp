// The wave reader: which files play, in which format, and which are refused and why.
#include <gtest/gtest.h>

#include "mci/wave_file.h"
#include "wave_builder.h"

namespace vek::testing {
namespace {

using drivers::SampleType;
using mci::ParseWave;
using mci::WaveStatus;

// The sound's bytes as the header places them in `file`.
Bytes SoundOf(const Bytes& file, const mci::Wave& wave) {
  const std::size_t begin = static_cast<std::size_t>(wave.data_offset);
  const std::size_t size =
      static_cast<std::size_t>(wave.frames) * static_cast<std::size_t>(wave.format.FrameBytes());
  if (begin > file.size() || size > file.size() - begin) return {};
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(begin),
               file.begin() + static_cast<std::ptrdiff_t>(begin + size));
}

Bytes WithU32(Bytes b, std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}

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
      {"extensible pcm 24 5.1",
       {.tag = 0xFFFE, .channels = 6, .rate = 48000, .bits = 24, .sub_tag = 1},
       SampleType::Integer},
      {"extensible float 32 7.1",
       {.tag = 0xFFFE, .channels = 8, .rate = 48000, .bits = 32, .sub_tag = 3},
       SampleType::Float},
      {"extensible pcm 16 3 channels",
       {.tag = 0xFFFE, .channels = 3, .rate = 8000, .bits = 16, .sub_tag = 1},
       SampleType::Integer},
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
    EXPECT_EQ(SoundOf(file, wave), data);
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
      {"odd unknown chunks between",
       Riff({Chunk("LIST", {9, 9, 9}), fmt, Chunk("fact", {1}), Chunk("data", data)})},
      {"second data chunk ignored", Riff({fmt, Chunk("data", data), Chunk("data", {7, 7})})},
      {"partial last frame", Riff({fmt, Chunk("data", {1, 2, 3, 4, 5, 6, 7})})},
      {"bytes after the riff", trailing},
      {"last pad byte missing", unpadded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mci::Wave wave = ParseWave(c.file);
    ASSERT_EQ(wave.status, WaveStatus::Ok);
    EXPECT_EQ(SoundOf(c.file, wave), data);
  }
}

// Sizes a writer to a pipe could not know (0, 0xFFFFFFFF, just under 2^31), a "data" chunk
// claiming more than the file holds and a file cut inside its sound all play what the file
// holds, to its end in whole frames; a RIFF size that disagrees with the file is ignored,
// and a chunk cut short after a complete "data" chunk changes nothing.
TEST(WaveFile, ReadsToTheEndWhenSizesAreUnknown) {
  const Fmt stereo16{.tag = 1, .channels = 2, .rate = 8000, .bits = 16};
  const Bytes tone = Tone16(9);
  const Bytes good = WaveFile(stereo16, tone);
  const std::size_t riff_size_at = 4, data_size_at = 12 + 8 + 16 + 4;
  Bytes cut_chunk_after = good;
  const Bytes cut_chunk{'L', 'I', 'S', 'T', 0x40, 0, 0, 0, 1, 2};
  cut_chunk_after.insert(cut_chunk_after.end(), cut_chunk.begin(), cut_chunk.end());
  Bytes with_list = Riff({Chunk("fmt ", FmtBody(stereo16)), Chunk("LIST", {1, 2, 3}), Chunk("data", tone)});
  struct Case {
    const char* name;
    Bytes file;
    std::size_t frames;  // of tone
  } cases[] = {
      {"riff and data sizes 0xFFFFFFFF",
       WithU32(WithU32(good, riff_size_at, 0xFFFFFFFF), data_size_at, 0xFFFFFFFF), 9},
      {"riff and data sizes 0", WithU32(WithU32(good, riff_size_at, 0), data_size_at, 0), 9},
      {"sizes just under 2^31", WithU32(WithU32(good, riff_size_at, 0x7FFFF024), data_size_at, 0x7FFFF000),
       9},
      {"riff size smaller than the file", WithU32(good, riff_size_at, 20), 9},
      {"unknown data size after another chunk", WithU32(with_list, data_size_at + 12, 0xFFFFFFFF), 9},
      {"file cut inside a frame", Bytes(good.begin(), good.end() - 5), 7},
      {"data claims more than the file", WithU32(good, data_size_at, 0x100000), 9},
      {"cut chunk after the data", cut_chunk_after, 9},
      {"no frames at all", Bytes(good.begin(), good.end() - static_cast<std::ptrdiff_t>(tone.size())), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mci::Wave wave = ParseWave(c.file);
    ASSERT_EQ(wave.status, WaveStatus::Ok);
    EXPECT_EQ(SoundOf(c.file, wave),
              Bytes(tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(c.frames * 4)));
  }
}

// A "data" chunk of size 0 in a file whose RIFF size is its own is empty: the chunks after
// it are not sound.
TEST(WaveFile, AnEmptyDataChunkIsEmptyInAFileOfKnownSize) {
  const Bytes file = Riff({Chunk("fmt ", FmtBody({})), Chunk("data", {}), Chunk("LIST", {1, 2, 3, 4})});
  const mci::Wave wave = ParseWave(file);
  ASSERT_EQ(wave.status, WaveStatus::Ok);
  EXPECT_EQ(wave.frames, 0u);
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
      {"cut inside the header", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(data_size_at)),
       WaveStatus::Malformed},
      {"fmt size beyond the file", WithU32(good, 16, 0xFFFFFFFF), WaveStatus::Malformed},
      {"unknown data size before fmt",
       WithU32(Riff({Chunk("data", Tone16(2)), Chunk("fmt ", FmtBody(stereo16))}), 16, 0xFFFFFFFF),
       WaveStatus::Malformed},
      {"no data chunk", Riff({Chunk("fmt ", FmtBody(stereo16))}), WaveStatus::Malformed},
      {"no fmt chunk", Riff({Chunk("data", Tone16(2))}), WaveStatus::Malformed},
      {"short fmt", Riff({Chunk("fmt ", {1, 0, 2, 0}), Chunk("data", Tone16(2))}), WaveStatus::Malformed},
      {"short extensible fmt", Riff({Chunk("fmt ", short_extensible), Chunk("data", Tone16(2))}),
       WaveStatus::Malformed},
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
      {"extensible of an unknown sub-format", WaveFile({.tag = 0xFFFE, .sub_tag = 0x55}, Tone16(2)),
       WaveStatus::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseWave(c.file).status, c.status);
  }
}

// Every cut of a good file is read without running past its end: cut before its sound it
// does not play, cut inside it it plays the whole frames that are left.
TEST(WaveFile, EveryPrefixOfAFileIsReadSafely) {
  const Bytes tone = Tone16(4);
  const Bytes good = WaveFile({.tag = 0xFFFE, .channels = 2, .rate = 8000, .bits = 16, .sub_tag = 1}, tone);
  const std::size_t sound_at = good.size() - tone.size();
  for (std::size_t size = 0; size <= good.size(); ++size) {
    SCOPED_TRACE(size);
    // A copy of exactly `size` bytes, so a read past it is caught by the sanitizers.
    const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    const mci::Wave wave = ParseWave(prefix);
    if (size < sound_at) {
      EXPECT_NE(wave.status, WaveStatus::Ok);
      continue;
    }
    ASSERT_EQ(wave.status, WaveStatus::Ok);
    EXPECT_EQ(wave.frames, (size - sound_at) / 4);
  }
}

}  // namespace
}  // namespace vek::testing
