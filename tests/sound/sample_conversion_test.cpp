// The SDL driver's conversion of wave samples to the float frames it opens the device for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "drivers/sdl/sample_conversion.h"
#include "wave_builder.h"

namespace vek::testing {
namespace {

using drivers::AudioFormat;
using drivers::SampleType;

Bytes LittleBytes(std::uint64_t v, int bytes) {
  Bytes b;
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}
Bytes FloatBytes(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return LittleBytes(u, 4);
}
Bytes DoubleBytes(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  return LittleBytes(u, 8);
}

// Each sample width and type lands on its value in [-1, 1]: full scale at the extremes,
// out-of-range floats clamped, and what is not a number played as silence.
TEST(SampleConversion, ScalesEverySampleType) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    SampleType type;
    int bits;
    Bytes sample;
    float value;
  } cases[] = {
      {"u8 middle", SampleType::Integer, 8, {128}, 0.0f},
      {"u8 lowest", SampleType::Integer, 8, {0}, -1.0f},
      {"s16 lowest", SampleType::Integer, 16, LittleBytes(0x8000, 2), -1.0f},
      {"s16 half", SampleType::Integer, 16, LittleBytes(0x4000, 2), 0.5f},
      {"s24 lowest", SampleType::Integer, 24, LittleBytes(0x800000, 3), -1.0f},
      {"s24 quarter", SampleType::Integer, 24, LittleBytes(0x200000, 3), 0.25f},
      {"s24 minus half", SampleType::Integer, 24, LittleBytes(0xC00000, 3), -0.5f},
      {"s32 lowest", SampleType::Integer, 32, LittleBytes(0x80000000u, 4), -1.0f},
      {"f32 as is", SampleType::Float, 32, FloatBytes(-0.375f), -0.375f},
      {"f32 clamped", SampleType::Float, 32, FloatBytes(4.0f), 1.0f},
      {"f32 not a number", SampleType::Float, 32, FloatBytes(nan), 0.0f},
      {"f64 as is", SampleType::Float, 64, DoubleBytes(0.125), 0.125f},
      {"f64 infinite", SampleType::Float, 64, DoubleBytes(-INFINITY), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> out;
    sdl::ConvertFrames(AudioFormat{c.type, c.bits, 1, 8000}, c.sample, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.value);
  }
}

// Layouts SDL opens keep their channels; the others are mixed down to stereo, each side
// from its own speakers and never past full scale.
TEST(SampleConversion, MixesOddLayoutsToStereo) {
  struct Case {
    int channels;
    int output;
  } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 2}, {6, 6}, {7, 2}, {8, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    EXPECT_EQ(sdl::OutputChannels(c.channels), c.output);
    // One frame with only the front left at full scale, one with every channel at full.
    Bytes frames;
    for (int ch = 0; ch < c.channels; ++ch) Put16(frames, ch == 0 ? 0x7FFF : 0);
    for (int ch = 0; ch < c.channels; ++ch) Put16(frames, 0x8000);
    std::vector<float> out;
    sdl::ConvertFrames(AudioFormat{SampleType::Integer, 16, c.channels, 8000}, frames, out);
    ASSERT_EQ(out.size(), 2u * static_cast<std::size_t>(c.output));
    EXPECT_GT(out[0], 0.0f);
    for (int ch = 1; ch < c.output; ++ch) EXPECT_EQ(out[static_cast<std::size_t>(ch)], 0.0f);
    for (int ch = 0; ch < c.output; ++ch)
      EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(c.output + ch)], -1.0f);
  }
}

}  // namespace
}  // namespace vek::testing
