// bmp_file.h: the bitmap file format, parsed from a file or a byte buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "gdi/dib.h"
#include "kernel/source_reader.h"

namespace vek::gdi {

// Parses a whole bitmap file: a BITMAPFILEHEADER, then a BITMAPCOREHEADER, a
// BITMAPINFOHEADER (or its 52- and 56-byte extensions), a BITMAPV4HEADER or a BITMAPV5HEADER;
// 1, 4, 8, 16, 24 or 32 bits per pixel; BI_RGB, BI_RLE8, BI_RLE4 or BI_BITFIELDS; rows
// bottom-up or top-down. The result keeps the file's depth (an RLE file gives its plain
// depth) and, up to 8 bits, its colour table. Nothing for any file that is malformed,
// truncated or asks for more than kMaxPixels. The source is read in pieces, plain rows
// straight into the result, so the file is never held whole beside its bitmap.
std::optional<Dib> ReadBitmapFile(ByteSource& source);

// The same over a file already in memory.
std::optional<Dib> ParseBitmapFile(std::span<const std::uint8_t> file);

}  // namespace vek::gdi
