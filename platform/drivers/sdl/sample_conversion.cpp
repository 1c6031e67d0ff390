// sample_conversion.cpp: decoding samples to float and mixing odd layouts down to stereo.
#include "drivers/sdl/sample_conversion.h"

#include <array>
#include <cmath>
#include <cstring>

namespace vek::sdl {
namespace {

using drivers::AudioFormat;
using drivers::SampleType;

// How much each channel, in the wave order (front left, front right, front centre,
// low-frequency, back left, back right, side left, side right), goes to the left and to
// the right speaker of a stereo mix. The low-frequency channel has no place in it.
constexpr float kHalf = 0.70710678f;
constexpr std::array<float, 8> kToLeft = {1, 0, kHalf, 0, kHalf, 0, kHalf, 0};
constexpr std::array<float, 8> kToRight = {0, 1, kHalf, 0, 0, kHalf, 0, kHalf};

std::uint64_t Little(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{p[i]} << (8 * i);
  return value;
}

// One sample at `p`, scaled to [-1, 1]; what is not a number plays as silence.
float Sample(const AudioFormat& format, const std::uint8_t* p) {
  const int bytes = format.bits / 8;
  const std::uint64_t raw = Little(p, bytes);
  double value = 0;
  if (format.type == SampleType::Float) {
    if (bytes == 4) {
      float f;
      const std::uint32_t bits32 = static_cast<std::uint32_t>(raw);
      std::memcpy(&f, &bits32, sizeof f);
      value = f;
    } else {
      std::memcpy(&value, &raw, sizeof value);
    }
    if (!std::isfinite(value)) return 0;
  } else if (bytes == 1) {
    value = (static_cast<double>(raw) - 128.0) / 128.0;
  } else {
    // Sign-extend the sample from its width.
    const int shift = 64 - 8 * bytes;
    const auto signed_value = static_cast<std::int64_t>(raw << shift) >> shift;
    value = static_cast<double>(signed_value) / static_cast<double>(std::int64_t{1} << (8 * bytes - 1));
  }
  return static_cast<float>(value < -1 ? -1 : value > 1 ? 1 : value);
}

}  // namespace

int OutputChannels(int channels) {
  return channels == 1 || channels == 2 || channels == 4 || channels == 6 ? channels : 2;
}

void ConvertFrames(const AudioFormat& format, std::span<const std::uint8_t> frames, std::vector<float>& out) {
  const std::size_t frame_bytes = static_cast<std::size_t>(format.FrameBytes());
  const int sample_bytes = format.bits / 8;
  const std::size_t count = frames.size() / frame_bytes;
  const bool mix = OutputChannels(format.channels) != format.channels;
  float left_total = 0, right_total = 0;
  for (int c = 0; c < format.channels; ++c) {
    left_total += kToLeft[static_cast<std::size_t>(c)];
    right_total += kToRight[static_cast<std::size_t>(c)];
  }
  out.reserve(out.size() + count * static_cast<std::size_t>(OutputChannels(format.channels)));
  for (std::size_t f = 0; f < count; ++f) {
    const std::uint8_t* frame = frames.data() + f * frame_bytes;
    if (!mix) {
      for (int c = 0; c < format.channels; ++c) out.push_back(Sample(format, frame + c * sample_bytes));
      continue;
    }
    float left = 0, right = 0;
    for (int c = 0; c < format.channels; ++c) {
      const float s = Sample(format, frame + c * sample_bytes);
      left += s * kToLeft[static_cast<std::size_t>(c)];
      right += s * kToRight[static_cast<std::size_t>(c)];
    }
    out.push_back(left / left_total);
    out.push_back(right / right_total);
  }
}

}  // namespace vek::sdl
