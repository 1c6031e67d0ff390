// bmp_file.cpp: the bitmap file parser.
//
// Divided into: the headers; the colour table and masks; the pixel data (plain rows, then
// the two run-length encodings). Every read goes through a ByteReader, and every size is
// worked out in 64 bits and checked against what the file holds before it is used.
#include "gdi/bmp_file.h"

#include <algorithm>
#include <bit>

#include "kernel/byte_reader.h"

namespace vek::gdi {
namespace {

// What the headers say, whichever header the file has.
struct Header {
  std::uint32_t size = 0;         // bytes of the header itself
  std::int64_t width = 0;         // pixels
  std::int64_t height = 0;        // pixels, negative for top-down rows
  std::uint32_t planes = 0;       // must be 1
  std::uint32_t bits = 0;         // per pixel
  std::uint32_t compression = 0;  // BI_*
  std::uint32_t size_image = 0;   // bytes of pixel data, 0 allowed for BI_RGB
  std::uint32_t colors_used = 0;  // colour-table entries, 0 for the full table
  bool core = false;              // BITMAPCOREHEADER: 3-byte table entries
  std::uint32_t masks[3] = {};    // red, green, blue from a V4 or V5 header
};

std::optional<Header> ReadHeader(ByteReader& in) {
  Header h;
  h.size = in.U32();
  if (h.size == 12) {
    h.core = true;
    h.width = in.U16();
    h.height = in.U16();
    h.planes = in.U16();
    h.bits = in.U16();
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24) return std::nullopt;
  } else if (h.size == 40 || h.size == 52 || h.size == 56 || h.size == 108 || h.size == 124) {
    h.width = in.I32();
    h.height = in.I32();
    h.planes = in.U16();
    h.bits = in.U16();
    h.compression = in.U32();
    h.size_image = in.U32();
    in.Skip(8);  // resolution: not used for display
    h.colors_used = in.U32();
    in.Skip(4);  // important colours: every colour is kept
    // The 52-byte and later headers carry the masks themselves.
    if (h.size >= 52) {
      for (auto& m : h.masks) m = in.U32();
    }
    in.Skip(h.size - (h.size >= 52 ? 52 : 40));  // alpha mask, colour space: not used
  } else {
    return std::nullopt;
  }
  if (!in.ok() || h.planes != 1) return std::nullopt;
  return h;
}

// The pixel format a header asks for, and whether the combination is one we read.
bool FormatIsValid(const Header& h) {
  switch (h.compression) {
    case BI_RGB: return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    case BI_RLE8: return h.bits == 8 && h.height > 0;  // run-length data is always bottom-up
    case BI_RLE4: return h.bits == 4 && h.height > 0;
    case BI_BITFIELDS: return h.bits == 16 || h.bits == 32;
    default: return false;  // BI_JPEG, BI_PNG and unknown values
  }
}

// A mask must be one run of set bits; the three must not overlap.
bool MasksAreValid(const std::uint32_t (&m)[3], int bits) {
  const std::uint64_t limit = bits == 32 ? 0xFFFFFFFFull : 0xFFFFull;
  for (std::uint32_t mask : m) {
    if (mask > limit) return false;
    if (mask != 0 && std::popcount(mask) != 32 - std::countl_zero(mask) - std::countr_zero(mask)) return false;
  }
  return (m[0] & m[1]) == 0 && (m[0] & m[2]) == 0 && (m[1] & m[2]) == 0 && (m[0] | m[1] | m[2]) != 0;
}

// Plain rows: each row padded to 4 bytes, stored in file order.
bool ReadRows(ByteReader& in, Dib& dib, bool top_down) {
  const std::uint64_t needed = static_cast<std::uint64_t>(dib.stride) * static_cast<std::uint64_t>(dib.height);
  if (needed > in.remaining()) return false;
  for (int i = 0; i < dib.height; ++i) {
    const auto row = in.Bytes(dib.stride);
    const int y = top_down ? i : dib.height - 1 - i;
    std::copy(row.begin(), row.end(), dib.rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * dib.stride));
  }
  return in.ok();
}

// Run-length data, RLE8 or RLE4, always bottom-up. A run or a move that leaves the bitmap
// makes the file invalid; data that stops between two codes leaves the rest at index 0.
bool ReadRunLength(ByteReader& in, Dib& dib) {
  const bool four = dib.bits == 4;
  int x = 0;
  int row = 0;  // counted from the bottom
  auto put = [&](std::uint32_t index) -> bool {
    if (row >= dib.height || x >= dib.width) return false;
    dib.SetIndex(x++, dib.height - 1 - row, index);
    return true;
  };
  while (in.remaining() > 0) {
    const std::uint8_t count = in.U8();
    const std::uint8_t value = in.U8();
    if (!in.ok()) return false;
    if (count > 0) {  // an encoded run
      for (int i = 0; i < count; ++i) {
        const std::uint32_t index = four ? (i % 2 ? value & 0xF : value >> 4) : value;
        if (!put(index)) return false;
      }
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      case 1:  // end of bitmap
        return true;
      case 2: {  // move right and up
        const std::uint8_t dx = in.U8();
        const std::uint8_t dy = in.U8();
        if (!in.ok()) return false;
        x += dx;
        row += dy;
        if (x > dib.width || row > dib.height || (row == dib.height && x > 0)) return false;
        break;
      }
      default: {  // an absolute run of `value` pixels, padded to a 16-bit boundary
        const std::size_t bytes = four ? (value + 1u) / 2 : value;
        const auto data = in.Bytes(bytes + (bytes % 2));
        if (!in.ok()) return false;
        for (int i = 0; i < value; ++i) {
          const std::uint32_t index = four ? (i % 2 ? data[i / 2] & 0xF : data[i / 2] >> 4) : data[i];
          if (!put(index)) return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

std::optional<Dib> ParseBitmapFile(std::span<const std::uint8_t> file) {
  ByteReader in(file);
  if (in.U8() != 'B' || in.U8() != 'M') return std::nullopt;
  in.Skip(8);  // file size and reserved words: writers disagree on them, so not checked
  const std::uint32_t pixel_offset = in.U32();
  auto header = ReadHeader(in);
  if (!header || !FormatIsValid(*header)) return std::nullopt;
  const Header& h = *header;

  const std::int64_t height = h.height < 0 ? -h.height : h.height;
  if (h.width < 1 || height < 1 || height > INT32_MAX) return std::nullopt;
  auto made = MakeDib(static_cast<int>(h.width), static_cast<int>(height), static_cast<int>(h.bits));
  if (!made) return std::nullopt;
  Dib& dib = *made;

  // A 40-byte header with BI_BITFIELDS is followed by its three masks.
  if (h.compression == BI_BITFIELDS) {
    std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
    if (h.size == 40) {
      for (auto& m : masks) m = in.U32();
    }
    if (!in.ok() || !MasksAreValid(masks, dib.bits)) return std::nullopt;
    dib.red_mask = masks[0], dib.green_mask = masks[1], dib.blue_mask = masks[2];
  }

  // The colour table: as many entries as the file says it uses (at most a full table).
  if (dib.bits <= 8) {
    const std::uint32_t full = 1u << dib.bits;
    const std::uint32_t count = h.colors_used == 0 || h.colors_used > full ? full : h.colors_used;
    const std::size_t entry = h.core ? 3 : 4;
    const auto table = in.Bytes(count * entry);
    if (!in.ok()) return std::nullopt;
    dib.colors.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = table.data() + i * entry;
      dib.colors[i] = RGBQUAD{e[0], e[1], e[2], h.core ? std::uint8_t{0} : e[3]};  // kept as stored
    }
  }

  // The pixels start where the file header says, which must lie past the tables.
  if (pixel_offset < in.position() || pixel_offset > file.size()) return std::nullopt;
  in.Seek(pixel_offset);
  if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
    std::size_t length = in.remaining();
    if (h.size_image != 0 && h.size_image < length) length = h.size_image;
    ByteReader runs(file.subspan(pixel_offset, length));
    if (!ReadRunLength(runs, dib)) return std::nullopt;
  } else if (!ReadRows(in, dib, h.height < 0)) {
    return std::nullopt;
  }
  return made;
}

}  // namespace vek::gdi
