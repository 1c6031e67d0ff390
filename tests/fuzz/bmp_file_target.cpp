// bmp_file_target.cpp: the bitmap file parser on any bytes. A bitmap it accepts must be
// whole: a size in range, rows that hold every pixel, a colour table no longer than the
// depth allows, and every pixel readable.
#include <cstdint>

#include "check.h"
#include "gdi/bmp_file.h"

using vek::testing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<vek::gdi::Dib> dib = vek::gdi::ParseBitmapFile({data, size});
  if (!dib) return 0;
  const int bits = dib->bits;
  Require(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32, "a known depth");
  Require(dib->width >= 1 && dib->height >= 1, "at least one pixel");
  Require(std::uint64_t(dib->width) * std::uint64_t(dib->height) <= vek::gdi::kMaxPixels,
          "within the pixel limit");
  Require(dib->stride % 4 == 0 && dib->stride * 8 >= std::uint64_t(dib->width) * bits,
          "rows hold a row's pixels");
  Require(dib->rows.size() == dib->stride * std::size_t(dib->height), "rows hold every row");
  Require(bits <= 8 ? dib->colors.size() <= (1u << bits) : dib->colors.empty(),
          "a colour table the depth allows");
  // Every pixel of a small picture, the corners and the middle of a large one.
  if (std::uint64_t(dib->width) * std::uint64_t(dib->height) <= 4096) {
    for (int y = 0; y < dib->height; ++y)
      for (int x = 0; x < dib->width; ++x) Require(dib->Pixel(x, y) <= 0xFFFFFF, "an RGB pixel");
  } else {
    for (int y : {0, dib->height / 2, dib->height - 1})
      for (int x : {0, dib->width / 2, dib->width - 1}) Require(dib->Pixel(x, y) <= 0xFFFFFF, "an RGB pixel");
  }
  return 0;
}
