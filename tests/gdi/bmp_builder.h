// bmp_builder.h: writes bitmap files in memory for the tests: a picture given as colour
// indexes, encoded in any header, depth and compression the loader reads.
#pragma once

#include <windows.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "little_endian.h"

namespace vek::testing {

enum class HeaderKind { kCore, kInfo, kV4, kV5 };

struct BmpSpec {
  HeaderKind header = HeaderKind::kInfo;
  int bits = 8;                // 1, 4, 8, 16, 24, 32
  DWORD compression = BI_RGB;  // BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS
  bool top_down = false;       // negative height
  int width = 0;
  int height = 0;
  std::vector<int> indexes;     // width * height, rows from the top
  std::vector<RGBQUAD> colors;  // the picture's colours, written as the table up to 8 bits
  DWORD colors_used = 0;        // biClrUsed as written
  DWORD masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};  // BI_BITFIELDS
};

inline void Patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The pixel value of a colour at a depth above 8.
inline std::uint32_t PackColor(const BmpSpec& s, const RGBQUAD& c) {
  if (s.bits == 24) return c.rgbBlue | (c.rgbGreen << 8) | (c.rgbRed << 16);
  if (s.compression != BI_BITFIELDS) {
    if (s.bits == 16) return ((c.rgbRed >> 3) << 10) | ((c.rgbGreen >> 3) << 5) | (c.rgbBlue >> 3);
    return c.rgbBlue | (c.rgbGreen << 8) | (c.rgbRed << 16) | 0xAB000000u;  // alpha byte is ignored
  }
  auto fit = [](std::uint32_t channel, DWORD mask) {
    int shift = 0, width = 0;
    while (mask && !(mask >> shift & 1)) ++shift;
    while (shift + width < 32 && (mask >> (shift + width) & 1)) ++width;
    return (width >= 8 ? channel << (width - 8) : channel >> (8 - width)) << shift;
  };
  return fit(c.rgbRed, s.masks[0]) | fit(c.rgbGreen, s.masks[1]) | fit(c.rgbBlue, s.masks[2]);
}

inline std::vector<std::uint8_t> PlainRows(const BmpSpec& s) {
  const std::size_t stride = (static_cast<std::size_t>(s.width) * s.bits + 31) / 32 * 4;
  std::vector<std::uint8_t> data;
  for (int i = 0; i < s.height; ++i) {
    const int y = s.top_down ? i : s.height - 1 - i;
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < s.width; ++x) {
      const int index = s.indexes[y * s.width + x];
      if (s.bits == 1)
        row[x / 8] |= static_cast<std::uint8_t>((index & 1) << (7 - x % 8));
      else if (s.bits == 4)
        row[x / 2] |= static_cast<std::uint8_t>((index & 0xF) << (x % 2 ? 0 : 4));
      else if (s.bits == 8)
        row[x] = static_cast<std::uint8_t>(index);
      else {
        const std::uint32_t v = PackColor(s, s.colors[index]);
        for (int b = 0; b < s.bits / 8; ++b)
          row[x * (s.bits / 8) + b] = static_cast<std::uint8_t>(v >> (8 * b));
      }
    }
    data.insert(data.end(), row.begin(), row.end());
  }
  return data;
}

// Run-length data, bottom-up: the bottom row as one absolute run, the others as runs of one
// pixel; an end of line after each row and an end of bitmap.
inline std::vector<std::uint8_t> RunLength(const BmpSpec& s) {
  const bool four = s.bits == 4;
  std::vector<std::uint8_t> data;
  for (int row = 0; row < s.height; ++row) {
    const int y = s.height - 1 - row;
    if (row == 0 && s.width >= 3) {
      data.push_back(0);
      data.push_back(static_cast<std::uint8_t>(s.width));
      std::vector<std::uint8_t> run;
      for (int x = 0; x < s.width; ++x) {
        const auto index = static_cast<std::uint8_t>(s.indexes[y * s.width + x]);
        if (!four)
          run.push_back(index);
        else if (x % 2 == 0)
          run.push_back(static_cast<std::uint8_t>(index << 4));
        else
          run.back() |= index;
      }
      if (run.size() % 2) run.push_back(0);
      data.insert(data.end(), run.begin(), run.end());
    } else {
      for (int x = 0; x < s.width; ++x) {
        const auto index = static_cast<std::uint8_t>(s.indexes[y * s.width + x]);
        data.push_back(1);
        data.push_back(four ? static_cast<std::uint8_t>(index << 4) : index);
      }
    }
    data.push_back(0);
    data.push_back(0);
  }
  data.push_back(0);
  data.push_back(1);
  return data;
}

inline std::vector<std::uint8_t> BuildBmp(const BmpSpec& s) {
  const bool core = s.header == HeaderKind::kCore;
  const std::uint32_t header_size = core                            ? 12
                                    : s.header == HeaderKind::kInfo ? 40
                                    : s.header == HeaderKind::kV4   ? 108
                                                                    : 124;
  const std::vector<std::uint8_t> pixels =
      s.compression == BI_RLE8 || s.compression == BI_RLE4 ? RunLength(s) : PlainRows(s);
  std::vector<std::uint8_t> out = {'B', 'M'};
  Put32(out, 0);  // file size, patched below
  Put32(out, 0);
  Put32(out, 0);  // pixel offset, patched below
  Put32(out, header_size);
  if (core) {
    Put16(out, s.width);
    Put16(out, s.height);
    Put16(out, 1);
    Put16(out, s.bits);
  } else {
    Put32(out, s.width);
    Put32(out, static_cast<std::uint32_t>(s.top_down ? -s.height : s.height));
    Put16(out, 1);
    Put16(out, s.bits);
    Put32(out, s.compression);
    Put32(out, static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, s.colors_used);
    Put32(out, 0);
    if (header_size > 40) {
      for (DWORD m : s.masks) Put32(out, m);
      Put32(out, 0);  // alpha mask
      out.resize(14 + header_size, 0);
    } else if (s.compression == BI_BITFIELDS) {
      for (DWORD m : s.masks) Put32(out, m);
    }
  }
  if (s.bits <= 8) {
    const std::size_t count = s.colors_used ? s.colors_used : (1u << s.bits);
    for (std::size_t i = 0; i < count; ++i) {
      const RGBQUAD c = i < s.colors.size() ? s.colors[i] : RGBQUAD{};
      out.push_back(c.rgbBlue);
      out.push_back(c.rgbGreen);
      out.push_back(c.rgbRed);
      if (!core) out.push_back(0x40);  // reserved: kept by the loader, dropped by palettes
    }
  }
  Patch32(out, 10, static_cast<std::uint32_t>(out.size()));
  out.insert(out.end(), pixels.begin(), pixels.end());
  Patch32(out, 2, static_cast<std::uint32_t>(out.size()));
  return out;
}

// A file in /tmp, removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes) {
    char name[] = "/tmp/vek-gdi-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    if (fd >= 0) {
      if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) path_.clear();
      close(fd);
    }
  }
  ~TempFile() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;  // the file, empty when it could not be written
};

// The picture loaded as the popup loads it: a DIB section from a file.
inline HBITMAP LoadBmp(const BmpSpec& layout) {
  TempFile file(BuildBmp(layout));
  return static_cast<HBITMAP>(LoadImageA(nullptr, file.path(), IMAGE_BITMAP, 0, 0,
                                         LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION));
}

// A picture of `width` × `height` pixels of colour `index` of `colors` at `bits` per pixel;
// up to 8 bits the table holds just `colors`.
inline BmpSpec Plain(int bits, int width, int height, std::vector<RGBQUAD> colors, int index = 0) {
  BmpSpec s;
  s.bits = bits;
  s.width = width;
  s.height = height;
  s.indexes.assign(static_cast<std::size_t>(width) * height, index);
  s.colors_used = bits <= 8 ? static_cast<DWORD>(colors.size()) : 0;
  s.colors = std::move(colors);
  return s;
}

}  // namespace vek::testing
