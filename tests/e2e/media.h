// media.h: pictures and sounds made by the tests, as the files vek reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace vek::testing {

struct Rgb {
  std::uint8_t r = 0;  // red
  std::uint8_t g = 0;  // green
  std::uint8_t b = 0;  // blue
  bool operator==(const Rgb&) const = default;
  std::uint32_t Pixel() const { return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b; }  // 0x00RRGGBB
};

constexpr Rgb kWhite{255, 255, 255};

// An 8-bit palettized bitmap file of `width` x `height`, whose pixel (x, y) (from the top
// left) is the palette entry `index(x, y)`.
void WriteBitmap(const std::filesystem::path& file, int width, int height, const std::vector<Rgb>& palette,
                 const std::function<int(int x, int y)>& index);

// A wave file of `milliseconds` of a quiet 16-bit mono tone at 22050 Hz.
void WriteSound(const std::filesystem::path& file, int milliseconds);

}  // namespace vek::testing
