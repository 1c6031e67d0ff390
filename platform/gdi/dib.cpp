// dib.cpp: reading and writing single pixels of a device-independent bitmap, and whole rows
// of it as RGB.
#include "gdi/dib.h"

#include <bit>
#include <cstring>
#include <limits>

namespace vek::gdi {
namespace {

// Converts between packed pixels and RGB colours. Pixel and SetPixel handle colour, through the
// table or the channel masks, and leave the bit layout to Index and SetIndex. RowConverter gives
// the same colours as Pixel for whole rows, from tables its constructor fills once, and reads
// words directly, which is why byte order matters here. None of these check coordinates, so
// callers must keep x and y inside the bitmap that MakeDib sized.
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

// The four bytes at `p` as one little-endian word.
std::uint32_t Word(const std::uint8_t* p) {
  std::uint32_t value;
  // Copied rather than cast, since a 24-bit pixel can start at an address that is not a multiple
  // of 4.
  std::memcpy(&value, p, sizeof value);
  return value;
}

std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return (r << 16) | (g << 8) | b; }

// A channel taken out of a pixel through its mask, scaled to 0..255.
std::uint32_t Extract(std::uint32_t value, std::uint32_t mask) {
  // With no bits set, the shift would be 32, which is undefined, and the loop below would never
  // advance.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  const std::uint32_t v = (value & mask) >> shift;
  if (width >= 8) return v >> (width - 8);
  // Narrower channels repeat their bits downwards, as other readers do: all ones stays 255.
  std::uint32_t out = 0;
  // Five bits holding 22 give 22 << 3 = 176, then 22 >> 2 = 5 fills the low three bits, making
  // 181.
  for (int filled = 0; filled < 8; filled += width)
    out |= filled + width <= 8 ? v << (8 - filled - width) : v >> (filled + width - 8);
  return out & 0xFF;
}

// A channel of 0..255 put into a pixel's mask.
std::uint32_t Insert(std::uint32_t channel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  std::uint32_t v;
  if (width >= 8) {
    v = channel << (width - 8);
  } else {
    const std::uint32_t max = (1u << width) - 1;
    // Adding 127 rounds to the nearest step: 128 into five bits is (3968 + 127) / 255 = 16.
    v = (channel * max + 127) / 255;
  }
  return (v << shift) & mask;
}

}  // namespace

std::uint32_t Dib::Index(int x, int y) const {
  const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * stride;
  switch (bits) {
    case 1:
      // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted right by 5.
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: {
      const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
      // The top byte is widened to unsigned first, as shifting it by 24 as an int could reach the
      // sign bit.
      return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
    }
  }
}

void Dib::SetIndex(int x, int y, std::uint32_t value) {
  std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * stride;
  switch (bits) {
    case 1: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      // Depths below 8 share a byte between pixels, so the neighbours' bits are kept.
      row[x / 8] = static_cast<std::uint8_t>(value & 1 ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case 4: {
      std::uint8_t& b = row[x / 2];
      b = x % 2 ? static_cast<std::uint8_t>((b & 0xF0) | (value & 0xF))
                : static_cast<std::uint8_t>((b & 0x0F) | ((value & 0xF) << 4));
      break;
    }
    case 8:
      row[x] = static_cast<std::uint8_t>(value);
      break;
    default: {
      std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
      // Low byte first, the order in which Index puts 16, 24 and 32-bit values back together.
      for (int i = 0; i < bits / 8; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }
}

std::uint32_t Dib::Pixel(int x, int y) const {
  const std::uint32_t value = Index(x, y);
  if (bits <= 8) {
    if (value >= colors.size()) return 0;  // an index past the table shows black
    const RGBQUAD& c = colors[value];
    return Rgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
  }
  if (bits == 24) return value & 0xFFFFFF;
  return Rgb(Extract(value, red_mask), Extract(value, green_mask), Extract(value, blue_mask));
}

void Dib::SetPixel(int x, int y, std::uint32_t rgb) {
  const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  if (bits > 8) {
    SetIndex(
        x, y,
        bits == 24 ? rgb & 0xFFFFFF : Insert(r, red_mask) | Insert(g, green_mask) | Insert(b, blue_mask));
    return;
  }
  std::uint32_t best = 0;
  std::uint32_t best_distance = std::numeric_limits<std::uint32_t>::max();
  // Stops at an exact match. Ties go to the lowest index because the comparison is strict, and an
  // empty table stores index 0.
  for (std::size_t i = 0; i < colors.size() && best_distance != 0; ++i) {
    const int dr = colors[i].rgbRed - static_cast<int>(r);
    const int dg = colors[i].rgbGreen - static_cast<int>(g);
    const int db = colors[i].rgbBlue - static_cast<int>(b);
    const auto distance = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
    if (distance < best_distance) best = static_cast<std::uint32_t>(i), best_distance = distance;
  }
  SetIndex(x, y, best);
}

// Only a reference to the bitmap is kept, so it must outlive the converter. Rows are read live,
// but colours and masks changed after construction are not noticed.
RowConverter::RowConverter(const Dib& dib) : dib_(dib) {
  if (dib.bits <= 8) {
    for (std::size_t i = 0; i < dib.colors.size() && i < colors_.size(); ++i) {
      const RGBQUAD& c = dib.colors[i];
      colors_[i] = Rgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    return;
  }
  plain32_ =
      dib.bits == 32 && dib.red_mask == 0xFF0000 && dib.green_mask == 0x00FF00 && dib.blue_mask == 0x0000FF;
  const std::uint32_t masks[3] = {dib.red_mask, dib.green_mask, dib.blue_mask};
  for (int c = 0; c < 3; ++c) {
    Channel& channel = channels_[c];
    // A missing channel keeps width 0, which Masked turns into 0.
    if (masks[c] == 0) continue;
    channel.shift = std::countr_zero(masks[c]);
    channel.width = std::popcount(masks[c]);
    if (channel.width < 8) {
      for (std::uint32_t v = 0; v < (1u << channel.width); ++v) {
        // Filled through Extract, so narrow channels widen exactly as they do in Pixel.
        channel.wide[v] = static_cast<std::uint8_t>(Extract(v << channel.shift, masks[c]));
      }
    }
  }
}

std::uint32_t RowConverter::Masked(std::uint32_t value) const {
  std::uint32_t rgb = 0;
  for (const Channel& c : channels_) {
    // The 64-bit constant matters for a mask of all 32 bits, where shifting a 32-bit 1 by 32 would
    // be undefined.
    const std::uint32_t v = c.width == 0 ? 0 : (value >> c.shift) & ((1ull << c.width) - 1);
    rgb = (rgb << 8) | (c.width >= 8 ? v >> (c.width - 8) : c.wide[v]);
  }
  return rgb;
}

void RowConverter::Convert(int y, std::uint32_t* out) const {
  const std::uint8_t* row = dib_.rows.data() + static_cast<std::size_t>(y) * dib_.stride;
  const int width = dib_.width;
  switch (dib_.bits) {
    case 1:
      for (int x = 0; x < width; ++x) out[x] = colors_[(row[x / 8] >> (7 - x % 8)) & 1];
      break;
    case 4:
      for (int x = 0; x < width; ++x) out[x] = colors_[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
      break;
    case 8:
      // The table has 256 slots, so any byte is a valid index here without a check.
      for (int x = 0; x < width; ++x) out[x] = colors_[row[x]];
      break;
    case 16:
      for (int x = 0; x < width; ++x) out[x] = Masked(row[2 * x] | (row[2 * x + 1] << 8));
      break;
    case 24: {
      // Four pixels from three words; then a word at each pixel but the last, whose fourth
      // byte may lie past the rows.
      int x = 0;
      // The strict comparison leaves at least one pixel for the final line, which always writes
      // one. A width of 4 skips this loop; a width of 5 runs it once.
      for (; x + 4 < width; x += 4, row += 12) {
        const std::uint32_t a = Word(row), b = Word(row + 4), c = Word(row + 8);
        out[x] = a & 0xFFFFFF;
        out[x + 1] = (a >> 24) | ((b & 0xFFFF) << 8);
        out[x + 2] = (b >> 16) | ((c & 0xFF) << 16);
        out[x + 3] = c >> 8;
      }
      for (; x + 1 < width; ++x, row += 3) out[x] = Word(row) & 0xFFFFFF;
      out[x] = row[0] | (row[1] << 8) | (row[2] << 16);
      break;
    }
    default:
      if (plain32_) {
        for (int x = 0; x < width; ++x, row += 4) out[x] = Word(row) & 0xFFFFFF;
      } else {
        for (int x = 0; x < width; ++x, row += 4) out[x] = Masked(Word(row));
      }
  }
}

std::optional<Dib> MakeDib(int width, int height, int bits, RowsStart start) {
  if (width < 1 || height < 1) return std::nullopt;
  // Multiplied in 64 bits, since a size such as 65536 by 65536 does not fit an int.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels)
    return std::nullopt;
  Dib dib;
  dib.width = width;
  dib.height = height;
  dib.bits = bits;
  // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
  // 12 bytes.
  dib.stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  const std::size_t size = dib.stride * static_cast<std::size_t>(height);
  if (start == RowsStart::kZeroed) {
    dib.rows.assign(size, 0);
  } else {
    dib.rows.resize(size);
  }
  // Only defaults: ReadBitmapFile replaces them when the file brings its own masks.
  if (bits == 16) dib.red_mask = 0x7C00, dib.green_mask = 0x03E0, dib.blue_mask = 0x001F;
  if (bits == 32) dib.red_mask = 0xFF0000, dib.green_mask = 0x00FF00, dib.blue_mask = 0x0000FF;
  return dib;
}

}  // namespace vek::gdi
