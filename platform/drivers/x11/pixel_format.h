// pixel_format.h: the display's pixel layout and the conversion of surface rows into it.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace vek::x11 {

// How a 0x00RRGGBB colour becomes a pixel of a TrueColor display.
struct PixelFormat {
  int depth = 0;                           // bits that carry colour
  int bits_per_pixel = 0;                  // 8, 16, 24 or 32: the size of a pixel in an image
  bool surface_layout = false;             // pixels are the surface's own 0x00RRGGBB in 32 bits
  std::uint32_t opaque = 0;                // set in every pixel: a 32-bit visual's alpha, at full
  std::array<std::uint32_t, 256> red{};    // a red level's bits in a pixel
  std::array<std::uint32_t, 256> green{};  // a green level's bits in a pixel
  std::array<std::uint32_t, 256> blue{};   // a blue level's bits in a pixel
};

// The format of a TrueColor visual with contiguous channel masks of at most 16 bits each and
// a pixel size of 8, 16, 24 or 32 bits that holds them. Nothing for any other visual. The
// bits of a depth-32 visual beyond its channels are its alpha.
std::optional<PixelFormat> TrueColorFormat(const Visual& visual, int depth, int bits_per_pixel);

// Whether images of `bits_per_pixel` are ones the driver writes (whole bytes per pixel).
bool WritablePixelSize(int bits_per_pixel);

// Stores the low `bytes` bytes of `pixel` at `out`, in the host's byte order (the order the
// driver's images declare).
inline void StorePixel(std::uint8_t* out, std::uint32_t pixel, int bytes) {
  if (bytes == 4) {
    std::memcpy(out, &pixel, 4);
  } else if (bytes == 2) {
    const auto low = static_cast<std::uint16_t>(pixel);
    std::memcpy(out, &low, 2);
  } else if (bytes == 1) {
    *out = static_cast<std::uint8_t>(pixel);
  } else {
    // Three bytes: the low three of a 32-bit value in the host's order.
    std::uint8_t four[4];
    std::memcpy(four, &pixel, 4);
    std::memcpy(out, four + (std::endian::native == std::endian::big ? 1 : 0), 3);
  }
}

// Converts one row of `count` surface pixels into the TrueColor format at `out`.
void ConvertRow(const PixelFormat& format, const std::uint32_t* rgb, int count, std::uint8_t* out);

}  // namespace vek::x11
