// pixel_format.cpp: the display's pixel layout and the conversion of a surface into it.
//
// Each channel of a TrueColor visual is a run of bits somewhere in the pixel. A table per
// channel holds, for every 8-bit level, that level scaled to the run's width and moved into
// place, so that converting a pixel is three lookups and two ORs whatever the layout.
#include "drivers/x11/pixel_format.h"

#include <bit>
#include <cstring>

namespace vek::x11 {
namespace {

// Fills `table` for a channel mask; false when the mask is empty, split or wider than 16 bits.
bool ChannelTable(unsigned long mask, std::array<std::uint32_t, 256>* table) {
  if (mask == 0 || mask > 0xFFFFFFFFul) return false;
  const auto m = static_cast<std::uint32_t>(mask);
  const int shift = std::countr_zero(m);
  const int width = std::popcount(m);
  if (width > 16 || (m >> shift) != (1u << width) - 1) return false;
  const std::uint32_t top = (1u << width) - 1;
  for (std::uint32_t level = 0; level < 256; ++level) {
    (*table)[level] = ((level * top + 127) / 255) << shift;
  }
  return true;
}

}  // namespace

std::optional<PixelFormat> PixelFormatOf(const Visual& visual, int depth, int bits_per_pixel) {
  if (visual.c_class != TrueColor || (bits_per_pixel != 16 && bits_per_pixel != 32)) return {};
  PixelFormat format;
  format.depth = depth;
  format.bits_per_pixel = bits_per_pixel;
  if (!ChannelTable(visual.red_mask, &format.red) || !ChannelTable(visual.green_mask, &format.green) ||
      !ChannelTable(visual.blue_mask, &format.blue)) {
    return {};
  }
  if (bits_per_pixel == 16 && (visual.red_mask | visual.green_mask | visual.blue_mask) > 0xFFFF) return {};
  return format;
}

void ConvertSurface(const PixelFormat& format, const drivers::Surface& surface,
                    std::vector<std::uint8_t>* out) {
  const std::size_t count = surface.pixels.size();
  const std::size_t size = format.bits_per_pixel / 8;
  out->resize(count * size);
  std::uint8_t* dst = out->data();
  for (std::size_t i = 0; i < count; ++i, dst += size) {
    const std::uint32_t rgb = surface.pixels[i];
    const std::uint32_t pixel = format.red[(rgb >> 16) & 0xFF] | format.green[(rgb >> 8) & 0xFF] |
                                format.blue[rgb & 0xFF];
    if (size == 4) {
      std::memcpy(dst, &pixel, 4);
    } else {
      const auto low = static_cast<std::uint16_t>(pixel);
      std::memcpy(dst, &low, 2);
    }
  }
}

}  // namespace vek::x11
