// bmp_file_test.cpp: the bitmap file parser and LoadImageA, over files of every header,
// depth and compression, and over malformed and hostile ones.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "alloc_failure.h"
#include "bmp_builder.h"
#include "gdi/bmp_file.h"
#include "gdi/testing.h"
#include "system_call_faults.h"

namespace vek::testing {

namespace {

// Eight colours whose channels are 0 or 255, exact at every depth, 16-bit 5-5-5 included.
const std::vector<RGBQUAD> kColors = {
    {0, 0, 0, 0},     {0, 0, 255, 0},   {0, 255, 0, 0},   {255, 0, 0, 0},
    {0, 255, 255, 0}, {255, 255, 0, 0}, {255, 0, 255, 0}, {255, 255, 255, 0},
};

// A 5 × 3 picture: odd width, so rows need padding and 4-bit rows end in half a byte.
const std::vector<int> kIndexes = {1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 3, 7, 7, 0};

BmpSpec TestPicture(HeaderKind header, int bits, DWORD compression, bool top_down = false) {
  BmpSpec s;
  s.header = header;
  s.bits = bits;
  s.compression = compression;
  s.top_down = top_down;
  s.width = 5;
  s.height = 3;
  s.indexes = kIndexes;
  s.colors = kColors;
  if (bits == 1) {
    for (int& i : s.indexes) i %= 2;
    s.colors = {kColors[0], kColors[7]};
  }
  return s;
}

std::uint32_t Rgb(const RGBQUAD& c) { return (c.rgbRed << 16) | (c.rgbGreen << 8) | c.rgbBlue; }

struct GoodCase {
  const char* name;
  BmpSpec layout;
  std::size_t table;  // colour-table entries the result keeps
};

}  // namespace

// Every header, depth and compression decodes to the picture that was written, in the
// file's own depth and with the file's colour table.
TEST(BitmapFile, GoodFilesDecodeToTheirPicture) {
  BmpSpec used_16 = TestPicture(HeaderKind::kInfo, 4, BI_RGB);
  used_16.colors_used = 8;
  BmpSpec bitfields_565 = TestPicture(HeaderKind::kInfo, 16, BI_BITFIELDS);
  bitfields_565.masks[0] = 0xF800, bitfields_565.masks[1] = 0x07E0, bitfields_565.masks[2] = 0x001F;
  BmpSpec bitfields_v5 = TestPicture(HeaderKind::kV5, 32, BI_BITFIELDS);
  bitfields_v5.masks[0] = 0x000000FF, bitfields_v5.masks[1] = 0x0000FF00, bitfields_v5.masks[2] = 0x00FF0000;

  const GoodCase cases[] = {
      {"core 1 bit", TestPicture(HeaderKind::kCore, 1, BI_RGB), 2},
      {"core 4 bit", TestPicture(HeaderKind::kCore, 4, BI_RGB), 16},
      {"core 8 bit", TestPicture(HeaderKind::kCore, 8, BI_RGB), 256},
      {"core 24 bit", TestPicture(HeaderKind::kCore, 24, BI_RGB), 0},
      {"info 1 bit", TestPicture(HeaderKind::kInfo, 1, BI_RGB), 2},
      {"info 4 bit", TestPicture(HeaderKind::kInfo, 4, BI_RGB), 16},
      {"info 4 bit, 8 colours used", used_16, 8},
      {"info 8 bit", TestPicture(HeaderKind::kInfo, 8, BI_RGB), 256},
      {"info 8 bit top-down", TestPicture(HeaderKind::kInfo, 8, BI_RGB, true), 256},
      {"info 16 bit 5-5-5", TestPicture(HeaderKind::kInfo, 16, BI_RGB), 0},
      {"info 16 bit 5-6-5 bitfields", bitfields_565, 0},
      {"info 24 bit", TestPicture(HeaderKind::kInfo, 24, BI_RGB), 0},
      {"info 24 bit top-down", TestPicture(HeaderKind::kInfo, 24, BI_RGB, true), 0},
      {"info 32 bit", TestPicture(HeaderKind::kInfo, 32, BI_RGB), 0},
      {"info 32 bit bitfields", TestPicture(HeaderKind::kInfo, 32, BI_BITFIELDS), 0},
      {"info RLE8", TestPicture(HeaderKind::kInfo, 8, BI_RLE8), 256},
      {"info RLE4", TestPicture(HeaderKind::kInfo, 4, BI_RLE4), 16},
      {"V4 8 bit", TestPicture(HeaderKind::kV4, 8, BI_RGB), 256},
      {"V4 16 bit bitfields top-down", TestPicture(HeaderKind::kV4, 16, BI_BITFIELDS, true), 0},
      {"V5 24 bit", TestPicture(HeaderKind::kV5, 24, BI_RGB), 0},
      {"V5 32 bit bitfields, blue mask low", bitfields_v5, 0},
      {"V5 RLE8", TestPicture(HeaderKind::kV5, 8, BI_RLE8), 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec layout = c.layout;
    if (layout.compression == BI_BITFIELDS && layout.bits == 16 && layout.masks[0] == 0xFF0000) {
      layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
    }
    const auto bytes = BuildBmp(layout);
    const auto dib = vek::gdi::ParseBitmapFile(bytes);
    ASSERT_TRUE(dib.has_value());
    EXPECT_EQ(dib->width, 5);
    EXPECT_EQ(dib->height, 3);
    EXPECT_EQ(dib->bits, layout.bits);
    EXPECT_EQ(dib->colors.size(), c.table);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(dib->Pixel(x, y), Rgb(layout.colors[layout.indexes[y * 5 + x]])) << "at " << x << "," << y;
      }
    }
  }
}

// Plain rows past what one read of the file takes come whole and in order from the file
// itself, bottom-up or top-down; a signal or a short read changes nothing, a read error
// gives no picture.
TEST(BitmapFile, LargePlainFileReadsWhole) {
  const struct {
    const char* name;
    bool top_down;
    Fault fault;
    bool loads;
  } cases[] = {
      {"bottom-up", false, {}, true},
      {"top-down", true, {}, true},
      {"bottom-up, every read short", false, {.call = "preadv"}, true},
      {"bottom-up, reads interrupted", false, {.call = "preadv", .error = EINTR, .times = 3}, true},
      {"bottom-up, a read fails", false, {.call = "preadv", .error = EIO}, false},
      {"top-down, every read short", true, {.call = "pread"}, true},
  };
  BmpSpec layout = TestPicture(HeaderKind::kInfo, 24, BI_RGB);
  layout.width = 161;  // 484-byte rows, 70 KiB of them: more than one piece of a read
  layout.height = 148;
  layout.indexes.clear();
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) layout.indexes.push_back((3 * x + 5 * y) % 8);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layout.top_down = c.top_down;
    TempFile file(BuildBmp(layout));
    vek::FileSource source;
    ASSERT_EQ(source.Open(file.path()), vek::FileSource::Opened::kOk);
    std::optional<vek::gdi::Dib> dib;
    {
      std::optional<FailingCalls> failing;
      if (*c.fault.call != '\0') failing.emplace(c.fault);
      dib = vek::gdi::ReadBitmapFile(source);
      if (failing) {
        EXPECT_GT(failing->Faults(), 0u);
      }
    }
    ASSERT_EQ(dib.has_value(), c.loads);
    if (!dib) continue;
    for (int y = 0; y < layout.height; ++y) {
      for (int x = 0; x < layout.width; ++x) {
        ASSERT_EQ(dib->Pixel(x, y), Rgb(kColors[layout.indexes[y * layout.width + x]]))
            << "at " << x << "," << y;
      }
    }
  }
}

namespace {

struct BadCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Info8() { return BuildBmp(TestPicture(HeaderKind::kInfo, 8, BI_RGB)); }
std::vector<std::uint8_t> Info24() { return BuildBmp(TestPicture(HeaderKind::kInfo, 24, BI_RGB)); }
std::vector<std::uint8_t> Rle8() { return BuildBmp(TestPicture(HeaderKind::kInfo, 8, BI_RLE8)); }

std::vector<std::uint8_t> With32(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  Patch32(b, at, v);
  return b;
}
std::vector<std::uint8_t> With16(std::vector<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  return b;
}
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> b, std::size_t keep) {
  b.resize(keep);
  return b;
}
// A run-length file of `bits` (8 or 4) whose data is replaced by `runs`.
std::vector<std::uint8_t> RleWith(int bits, std::vector<std::uint8_t> runs) {
  auto b = BuildBmp(TestPicture(HeaderKind::kInfo, bits, bits == 8 ? BI_RLE8 : BI_RLE4));
  const std::uint32_t offset = b[10] | (b[11] << 8) | (b[12] << 16) | (b[13] << 24);
  b.resize(offset);
  b.insert(b.end(), runs.begin(), runs.end());
  return With32(b, 34, static_cast<std::uint32_t>(runs.size()));
}
std::vector<std::uint8_t> Rle8With(std::vector<std::uint8_t> runs) { return RleWith(8, std::move(runs)); }

// Offsets in a file with a BITMAPINFOHEADER.
constexpr std::size_t kOffBits = 10, kWidth = 18, kHeight = 22, kPlanes = 26, kBitCount = 28,
                      kCompression = 30, kClrUsed = 46, kMasks = 54;

}  // namespace

// Malformed and hostile files give nothing, never a crash or a read past the end.
TEST(BitmapFile, BadFilesAreRefused) {
  const auto good8 = Info8();
  const auto good24 = Info24();
  BmpSpec bitfields = TestPicture(HeaderKind::kInfo, 32, BI_BITFIELDS);
  const auto bf = BuildBmp(bitfields);
  BmpSpec two_colours = TestPicture(HeaderKind::kInfo, 8, BI_RGB);
  for (int& i : two_colours.indexes) i %= 2;
  two_colours.colors_used = 2;
  const BadCase cases[] = {
      {"empty", {}},
      {"signature only", {'B', 'M'}},
      {"wrong signature", With16(good8, 0, 0x4142)},
      {"cut in the file header", Cut(good8, 10)},
      {"cut in the info header", Cut(good8, 30)},
      {"cut in the colour table", Cut(good8, 14 + 40 + 100)},
      {"cut in the pixels", Cut(good24, good24.size() - 1)},
      {"colour table past the end", With32(BuildBmp(two_colours), kClrUsed, 256)},
      {"unknown header size", With32(good8, 14, 64)},
      {"zero width", With32(good8, kWidth, 0)},
      {"negative width", With32(good8, kWidth, static_cast<std::uint32_t>(-5))},
      {"zero height", With32(good8, kHeight, 0)},
      {"most negative height", With32(good8, kHeight, 0x80000000u)},
      {"huge dimensions", With32(With32(good24, kWidth, 100000), kHeight, 100000)},
      {"widest row", With32(With32(good24, kWidth, 0x7FFFFFFF), kHeight, 1)},
      {"just over the pixel cap", With32(With32(good8, kWidth, 8193), kHeight, 8192)},
      {"two planes", With16(good8, kPlanes, 2)},
      {"2 bits per pixel", With16(good8, kBitCount, 2)},
      {"0 bits per pixel", With16(good8, kBitCount, 0)},
      {"JPEG compression", With32(good24, kCompression, BI_JPEG)},
      {"RLE8 on 24 bits", With32(good24, kCompression, BI_RLE8)},
      {"RLE8 top-down", With32(Rle8(), kHeight, static_cast<std::uint32_t>(-3))},
      {"bitfields on 8 bits", With32(good8, kCompression, BI_BITFIELDS)},
      {"bitfields all zero", With32(With32(With32(bf, kMasks, 0), kMasks + 4, 0), kMasks + 8, 0)},
      {"bitfields overlapping", With32(bf, kMasks + 4, 0x00FFFF00)},
      {"bitfields not contiguous", With32(bf, kMasks, 0x00F0F000)},
      {"pixel offset past the end", With32(good24, kOffBits, static_cast<std::uint32_t>(good24.size() + 1))},
      {"pixel offset inside the header", With32(good24, kOffBits, 20)},
      {"pixel offset inside a counted colour table", With32(BuildBmp(two_colours), kOffBits, 14 + 40 + 4)},
      {"pixel offset leaves too few rows",
       With32(good24, kOffBits, static_cast<std::uint32_t>(good24.size() - 8))},
      {"RLE run above the top row", Rle8With({0, 0, 0, 0, 0, 0, 1, 1, 0, 1})},
      {"RLE move past the right edge", Rle8With({0, 2, 6, 0, 0, 1})},
      {"RLE move past the top", Rle8With({0, 2, 0, 4, 0, 1})},
      {"RLE cut inside a code", Rle8With({1, 1, 0})},
      {"RLE cut inside an absolute run", Rle8With({0, 5, 1, 2})},
      {"RLE cut inside a move", Rle8With({0, 2, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(vek::gdi::ParseBitmapFile(c.bytes).has_value());
  }
}

// Run-length data may stop early or move over pixels: what it never set is colour 0.
TEST(BitmapFile, RunLengthGapsAreColourZero) {
  const auto dib = vek::gdi::ParseBitmapFile(Rle8With({2, 5, 0, 2, 1, 1, 1, 6}));
  ASSERT_TRUE(dib.has_value());
  // Bottom row: two of colour 5, then the move skips to (3, row 1) where one 6 lands.
  EXPECT_EQ(dib->Index(0, 2), 5u);
  EXPECT_EQ(dib->Index(1, 2), 5u);
  EXPECT_EQ(dib->Index(2, 2), 0u);
  EXPECT_EQ(dib->Index(3, 1), 6u);
  EXPECT_EQ(dib->Index(4, 1), 0u);
  EXPECT_EQ(dib->Index(0, 0), 0u);
}

// Runs that go on past the end of their row, as writers that encode each row's padding
// make them, keep the row's pixels and drop the rest; the next row is not touched.
TEST(BitmapFile, RunLengthPastTheRowEndIsCut) {
  struct Case {
    const char* name;
    int bits;
    std::vector<std::uint8_t> runs;  // into a 5 × 3 picture
  };
  const Case cases[] = {
      {"RLE8 encoded run", 8, {8, 5, 0, 0, 1, 6, 0, 1}},
      {"RLE8 absolute run", 8, {0, 7, 5, 5, 5, 5, 5, 9, 9, 0, 0, 0, 1, 6, 0, 1}},
      {"RLE8 run that starts past the end", 8, {5, 5, 2, 9, 0, 0, 1, 6, 0, 1}},
      {"RLE4 encoded run", 4, {8, 0x55, 0, 0, 1, 0x60, 0, 1}},
      {"RLE4 absolute run", 4, {0, 7, 0x55, 0x55, 0x59, 0x90, 0, 0, 1, 0x60, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dib = vek::gdi::ParseBitmapFile(RleWith(c.bits, c.runs));
    ASSERT_TRUE(dib.has_value());
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dib->Index(x, 2), 5u) << "bottom row at " << x;
    EXPECT_EQ(dib->Index(0, 1), 6u);
    EXPECT_EQ(dib->Index(1, 1), 0u);
  }
}

// A colour table that the pixels cut short, with no count of its own, keeps the entries
// before the pixels; indexes past it show black.
TEST(BitmapFile, ShortColourTableShowsBlackPastItsEnd) {
  BmpSpec layout = TestPicture(HeaderKind::kInfo, 8, BI_RGB);
  auto bytes = BuildBmp(layout);
  // Keep 6 of the 256 entries: the pixels move up to right after them.
  const std::size_t table = 14 + 40, pixels = table + 256 * 4;
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(table + 6 * 4),
              bytes.begin() + static_cast<std::ptrdiff_t>(pixels));
  Patch32(bytes, kOffBits, static_cast<std::uint32_t>(table + 6 * 4));
  const auto dib = vek::gdi::ParseBitmapFile(bytes);
  ASSERT_TRUE(dib.has_value());
  EXPECT_EQ(dib->colors.size(), 6u);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const int index = layout.indexes[y * 5 + x];
      EXPECT_EQ(dib->Pixel(x, y), index < 6 ? Rgb(layout.colors[index]) : 0u) << "at " << x << "," << y;
    }
  }
}

// A small file that claims a huge plain picture is refused before its bitmap is made.
TEST(BitmapFile, HugeClaimIsRefusedBeforeAllocating) {
  auto bytes = With32(With32(Info24(), kWidth, 8192), kHeight, 8192);
  bytes = With16(bytes, kBitCount, 32);
  FailingAllocations failing(FailLarger{1 << 20});
  EXPECT_FALSE(vek::gdi::ParseBitmapFile(bytes).has_value());
  EXPECT_EQ(failing.Failures(), 0u) << "no allocation of the claimed size was tried";
}

// LoadImageA gives a DIB section of the file's depth and size that keeps its colour table,
// and NULL for anything it cannot load.
TEST(LoadImage, FileBecomesDibSection) {
  BmpSpec layout = TestPicture(HeaderKind::kInfo, 4, BI_RGB);
  layout.colors_used = 8;
  TempFile file(BuildBmp(layout));
  const std::size_t before = LiveBitmaps();
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, file.path(), IMAGE_BITMAP, 0, 0,
                                                   LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(LiveBitmaps(), before + 1);

  BITMAP record{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof record, &record), static_cast<int>(sizeof record));
  EXPECT_EQ(record.bmWidth, 5);
  EXPECT_EQ(record.bmHeight, 3);
  EXPECT_EQ(record.bmBitsPixel, 4);
  EXPECT_EQ(record.bmPlanes, 1);
  EXPECT_EQ(record.bmWidthBytes, 4);
  EXPECT_NE(record.bmBits, nullptr);
  EXPECT_EQ(GetObjectA(bitmap, 24, &record), 0) << "a record smaller than BITMAP";

  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  RGBQUAD table[256] = {};
  EXPECT_EQ(GetDIBColorTable(memory, 0, 256, table), 8u);
  EXPECT_EQ(table[3].rgbBlue, 255);
  EXPECT_EQ(table[3].rgbRed, 0);
  EXPECT_EQ(table[3].rgbReserved, 0x40) << "the table as the file stores it";
  EXPECT_EQ(GetDIBColorTable(memory, 6, 256, table), 2u);
  SelectObject(memory, previous);
  DeleteDC(memory);

  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(LiveBitmaps(), before);

  const UINT flags = LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION;
  EXPECT_EQ(LoadImageA(nullptr, "/nonexistent/picture.bmp", IMAGE_BITMAP, 0, 0, flags), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, nullptr, IMAGE_BITMAP, 0, 0, flags), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, file.path(), IMAGE_ICON, 0, 0, flags), nullptr);
  TempFile bad(Cut(Info24(), 60));
  EXPECT_EQ(LoadImageA(nullptr, bad.path(), IMAGE_BITMAP, 0, 0, flags), nullptr);
  EXPECT_EQ(LiveBitmaps(), before);
}

}  // namespace vek::testing
