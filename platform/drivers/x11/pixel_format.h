// pixel_format.h: the display's pixel layout and the conversion of a surface into it.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "drivers/display.h"

namespace vek::x11 {

// How a 0x00RRGGBB colour becomes a pixel of the display.
struct PixelFormat {
  int depth = 0;                          // bits that carry colour
  int bits_per_pixel = 0;                 // 16 or 32: the size of a pixel in an image
  std::array<std::uint32_t, 256> red{};   // a red level's bits in a pixel
  std::array<std::uint32_t, 256> green{}; // a green level's bits in a pixel
  std::array<std::uint32_t, 256> blue{};  // a blue level's bits in a pixel
};

// The format of a visual the driver can draw on: TrueColor, contiguous channel masks of at
// most 16 bits each, 16 or 32 bits per pixel. Nothing for any other visual.
std::optional<PixelFormat> PixelFormatOf(const Visual& visual, int depth, int bits_per_pixel);

// The surface's pixels in the display's format, row by row, in the host's byte order.
void ConvertSurface(const PixelFormat& format, const drivers::Surface& surface,
                    std::vector<std::uint8_t>* out);

}  // namespace vek::x11
