// dib.h: the pixels of a bitmap in device-independent form: a depth, rows of packed pixels
// and, for depths up to 8, a colour table; for 16 and 32 bits, the channel masks.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vek::gdi {

// The most pixels a bitmap may have (64 Mpixel): files that ask for more are refused.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{64} << 20;

struct Dib {
  int width = 0;                    // pixels, at least 1
  int height = 0;                   // pixels, at least 1
  int bits = 0;                     // 1, 4, 8, 16, 24 or 32 per pixel
  std::size_t stride = 0;           // bytes per row, a multiple of 4
  std::vector<std::uint8_t> rows;   // height rows of stride bytes, from the top
  std::vector<RGBQUAD> colors;      // the colour table, depths up to 8 only
  std::uint32_t red_mask = 0;       // 16 and 32 bits: where each channel lies
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;

  std::uint32_t Pixel(int x, int y) const;          // 0x00RRGGBB
  void SetPixel(int x, int y, std::uint32_t rgb);   // nearest table colour when palettized
  std::uint32_t Index(int x, int y) const;          // the raw pixel value
  void SetIndex(int x, int y, std::uint32_t value);
};

// A zeroed bitmap of that size and depth with the default masks of its depth and no colour
// table; nothing when the size is out of range.
std::optional<Dib> MakeDib(int width, int height, int bits);

}  // namespace vek::gdi
