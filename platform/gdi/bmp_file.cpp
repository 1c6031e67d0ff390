// bmp_file.cpp: the bitmap file parser.
//
// Divided into: the headers; the colour table and masks; the pixel data (plain rows, then
// the two run-length encodings). Every read goes through a SourceReader, so a file is read
// in pieces, its rows straight into the bitmap; every size is worked out in 64 bits and
// checked against what the file holds before anything is allocated for it.
#include "gdi/bmp_file.h"

#include <algorithm>
#include <bit>
#include <vector>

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

std::optional<Header> ReadHeader(SourceReader& in) {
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
    case BI_RGB:
      return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    case BI_RLE8:
      return h.bits == 8 && h.height > 0;  // run-length data is always bottom-up
    case BI_RLE4:
      return h.bits == 4 && h.height > 0;
    case BI_BITFIELDS:
      return h.bits == 16 || h.bits == 32;
    default:
      return false;  // BI_JPEG, BI_PNG and unknown values
  }
}

// A mask must be one run of set bits; the three must not overlap.
bool MasksAreValid(const std::uint32_t (&m)[3], int bits) {
  const std::uint64_t limit = bits == 32 ? 0xFFFFFFFFull : 0xFFFFull;
  for (std::uint32_t mask : m) {
    if (mask > limit) return false;
    if (mask != 0 && std::popcount(mask) != 32 - std::countl_zero(mask) - std::countr_zero(mask))
      return false;
  }
  return (m[0] & m[1]) == 0 && (m[0] & m[2]) == 0 && (m[1] & m[2]) == 0 && (m[0] | m[1] | m[2]) != 0;
}

// Plain rows: each row padded to 4 bytes, stored in file order; the caller has checked
// that the file holds them all. They are read straight into their places in the bitmap,
// whose rows run from the top: top-down rows in one read, bottom-up ones many rows a read.
bool ReadRows(SourceReader& in, Dib& dib, bool top_down) {
  if (top_down) return in.CopyTo(std::span<std::uint8_t>(dib.rows));
  constexpr int kRowsARead = 1024;
  std::span<std::uint8_t> rows[kRowsARead];
  for (int first = 0; first < dib.height; first += kRowsARead) {
    const int count = std::min(kRowsARead, dib.height - first);
    for (int i = 0; i < count; ++i) {
      const int y = dib.height - 1 - first - i;
      rows[i] = std::span(dib.rows).subspan(static_cast<std::size_t>(y) * dib.stride, dib.stride);
    }
    if (!in.CopyTo(std::span(rows, static_cast<std::size_t>(count)))) return false;
  }
  return true;
}

// Run-length data, RLE8 or RLE4, always bottom-up. Pixels that a run puts past the end of
// its row are dropped, as other readers do: writers encode a row's padding too, so every
// row of a picture whose width is not a multiple of 4 runs past it. A pixel above the top
// row or a move that leaves the bitmap makes the file invalid; data that stops between two
// codes leaves the rest at index 0.
bool ReadRunLength(SourceReader& in, Dib& dib) {
  const bool four = dib.bits == 4;
  int x = 0;
  int row = 0;  // counted from the bottom
  auto put = [&](std::uint32_t index) -> bool {
    if (row >= dib.height) return false;
    if (x < dib.width) dib.SetIndex(x, dib.height - 1 - row, index);
    ++x;
    return true;
  };
  while (in.remaining() > 0) {
    const std::uint8_t count = in.U8();
    const std::uint8_t value = in.U8();
    if (!in.ok()) return false;
    if (count > 0) {                                     // an encoded run
      if (!four && row < dib.height && x < dib.width) {  // 8 bits: the row part at once
        const int n = std::min<int>(count, dib.width - x);
        std::uint8_t* line = dib.rows.data() + static_cast<std::size_t>(dib.height - 1 - row) * dib.stride;
        std::fill_n(line + x, n, value);
        x += count;
        continue;
      }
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

std::optional<Dib> ReadBitmapFile(ByteSource& source) {
  SourceReader in(source, 0, source.Size());
  if (in.U8() != 'B' || in.U8() != 'M') return std::nullopt;
  in.Skip(8);  // file size and reserved words: writers disagree on them, so not checked
  const std::uint32_t pixel_offset = in.U32();
  auto header = ReadHeader(in);
  if (!header || !FormatIsValid(*header)) return std::nullopt;
  const Header& h = *header;

  const std::int64_t height = h.height < 0 ? -h.height : h.height;
  if (h.width < 1 || height < 1 || height > INT32_MAX) return std::nullopt;
  if (static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(height) > kMaxPixels)
    return std::nullopt;
  const int bits = static_cast<int>(h.bits);

  // A 40-byte header with BI_BITFIELDS is followed by its three masks.
  std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
  if (h.compression == BI_BITFIELDS) {
    if (h.size == 40) {
      for (auto& m : masks) m = in.U32();
    }
    if (!in.ok() || !MasksAreValid(masks, bits)) return std::nullopt;
  }

  // The colour table: as many entries as the file says it uses (at most a full table). A
  // file that leaves the count at 0 and starts its pixels before the full table ends has
  // the entries up to there; the missing ones show black.
  std::vector<RGBQUAD> colors;
  if (bits <= 8) {
    const std::uint32_t full = 1u << bits;
    const std::size_t entry = h.core ? 3 : 4;
    std::uint64_t count = h.colors_used == 0 || h.colors_used > full ? full : h.colors_used;
    if (h.colors_used == 0 && pixel_offset >= in.position()) {
      count = std::min<std::uint64_t>(count, (pixel_offset - in.position()) / entry);
    }
    const auto table = in.Bytes(static_cast<std::size_t>(count * entry));
    if (!in.ok()) return std::nullopt;
    colors.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < colors.size(); ++i) {
      const std::uint8_t* e = table.data() + i * entry;
      colors[i] = RGBQUAD{e[0], e[1], e[2], h.core ? std::uint8_t{0} : e[3]};  // kept as stored
    }
  }

  // The pixels start where the file header says, which must lie past the tables. Plain rows
  // must all be in the file before their bitmap is made.
  if (pixel_offset < in.position() || pixel_offset > source.Size()) return std::nullopt;
  const bool run_length = h.compression == BI_RLE8 || h.compression == BI_RLE4;
  const std::uint64_t stride = (static_cast<std::uint64_t>(h.width) * h.bits + 31) / 32 * 4;
  if (!run_length && stride * static_cast<std::uint64_t>(height) > source.Size() - pixel_offset)
    return std::nullopt;

  // Plain rows fill the whole bitmap, padding too; run-length data may skip pixels, which stay 0.
  auto made = MakeDib(static_cast<int>(h.width), static_cast<int>(height), bits,
                      run_length ? RowsStart::kZeroed : RowsStart::kUnfilled);
  if (!made) return std::nullopt;
  Dib& dib = *made;
  if (h.compression == BI_BITFIELDS)
    dib.red_mask = masks[0], dib.green_mask = masks[1], dib.blue_mask = masks[2];
  dib.colors = std::move(colors);

  if (run_length) {
    std::uint64_t end = source.Size();
    if (h.size_image != 0) end = std::min<std::uint64_t>(end, std::uint64_t{pixel_offset} + h.size_image);
    SourceReader runs(source, pixel_offset, end);
    if (!ReadRunLength(runs, dib)) return std::nullopt;
  } else {
    in.Seek(pixel_offset);
    if (!ReadRows(in, dib, h.height < 0)) return std::nullopt;
  }
  return made;
}

std::optional<Dib> ParseBitmapFile(std::span<const std::uint8_t> file) {
  MemorySource source(file);
  return ReadBitmapFile(source);
}

}  // namespace vek::gdi
