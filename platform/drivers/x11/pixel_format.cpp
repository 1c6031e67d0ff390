// pixel_format.cpp: the display's pixel layout and the conversion of surface rows into it.
//
// Each channel of a TrueColor visual is a run of bits somewhere in the pixel. A table per
// channel holds, for every 8-bit level, that level scaled to the run's width and moved into
// place, so that converting a pixel is three lookups and two ORs whatever the layout.
#include "drivers/x11/pixel_format.h"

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

bool WritablePixelSize(int bits_per_pixel) {
  return bits_per_pixel == 8 || bits_per_pixel == 16 || bits_per_pixel == 24 || bits_per_pixel == 32;
}

std::optional<PixelFormat> TrueColorFormat(const Visual& visual, int depth, int bits_per_pixel) {
  if (visual.c_class != TrueColor || !WritablePixelSize(bits_per_pixel)) return {};
  PixelFormat format;
  format.depth = depth;
  format.bits_per_pixel = bits_per_pixel;
  if (!ChannelTable(visual.red_mask, &format.red) || !ChannelTable(visual.green_mask, &format.green) ||
      !ChannelTable(visual.blue_mask, &format.blue)) {
    return {};
  }
  const unsigned long all = visual.red_mask | visual.green_mask | visual.blue_mask;
  if (bits_per_pixel < 32 && (all >> bits_per_pixel) != 0) return {};
  if (depth == 32 && bits_per_pixel == 32) format.opaque = ~static_cast<std::uint32_t>(all);
  format.surface_layout = bits_per_pixel == 32 && format.opaque == 0 && visual.red_mask == 0xFF0000 &&
                          visual.green_mask == 0xFF00 && visual.blue_mask == 0xFF;
  return format;
}

void ConvertRow(const PixelFormat& format, const std::uint32_t* rgb, int count, std::uint8_t* out) {
  const int bytes = format.bits_per_pixel / 8;
  for (int i = 0; i < count; ++i, out += bytes) {
    const std::uint32_t c = rgb[i];
    StorePixel(
        out,
        format.opaque | format.red[(c >> 16) & 0xFF] | format.green[(c >> 8) & 0xFF] | format.blue[c & 0xFF],
        bytes);
  }
}

}  // namespace vek::x11
