// The program's resources as the module's resource functions find them: the dialog
// template and the icon byte for byte, and how lookups by type, identifier and language
// behave.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "kernel/resources.h"

namespace vek::testing {
namespace {

std::span<const std::uint8_t> ResourceBytes(LPCSTR name, LPCSTR type) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, name, type);
  if (info == nullptr) return {};
  const void* data = LockResource(LoadResource(module, info));
  return {static_cast<const std::uint8_t*>(data), SizeofResource(module, info)};
}

std::uint32_t Dword(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// Dialog template 101 is exactly the 66 bytes of the popup's extended template.
TEST(Resources, DialogTemplateBytes) {
  const std::vector<std::uint8_t> expected = {
      0x01, 0x00, 0xFF, 0xFF,              // dlgVer 1, signature
      0x00, 0x00, 0x00, 0x00,              // helpID
      0x80, 0x00, 0x00, 0x00,              // exStyle WS_EX_TOOLWINDOW
      0x40, 0x0A, 0x00, 0x80,              // style WS_POPUP|DS_CENTER|DS_SETFOREGROUND|DS_SETFONT
      0x00, 0x00,                          // no items
      0x00, 0x00, 0x00, 0x00,              // x, y
      0x98, 0x00, 0xDA, 0x00,              // cx 152, cy 218
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // menu, class, title
      0x08, 0x00, 0x00, 0x00,              // 8 points, FW_DONTCARE
      0x00, 0x01,                          // not italic, DEFAULT_CHARSET
      'M',  0,    'S',  0,    ' ',  0,    'S', 0, 'a', 0, 'n', 0, 's', 0,
      ' ',  0,    'S',  0,    'e',  0,    'r', 0, 'i', 0, 'f', 0, 0,   0,
  };
  const auto bytes = ResourceBytes(MAKEINTRESOURCE(101), RT_DIALOG);
  ASSERT_EQ(expected.size(), 66u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
}

// Icon group 102 names the one image, icon 1, with its size, colours and byte count.
TEST(Resources, IconGroupBytes) {
  const std::vector<std::uint8_t> expected = {
      0x00, 0x00, 0x01, 0x00, 0x01, 0x00,  // reserved, icons, one entry
      32,   32,   16,   0,                 // 32 × 32, 16 colours, reserved
      0x01, 0x00, 0x04, 0x00,              // 1 plane, 4 bits per pixel
      0xE8, 0x02, 0x00, 0x00,              // 744 bytes
      0x01, 0x00,                          // icon 1
  };
  const auto bytes = ResourceBytes(MAKEINTRESOURCE(102), RT_GROUP_ICON);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
}

// Icon 1: a 40-byte header with the doubled height, 16 table colours, 512 bytes of 4-bit
// rows and 128 bytes of mask rows; the mask leaves the corners out and the centre in, and
// the pixels it leaves out are black.
TEST(Resources, IconImageLayout) {
  const auto bytes = ResourceBytes(MAKEINTRESOURCE(1), RT_ICON);
  ASSERT_EQ(bytes.size(), 744u);
  EXPECT_EQ(Dword(bytes, 0), 40u);           // biSize
  EXPECT_EQ(Dword(bytes, 4), 32u);           // biWidth
  EXPECT_EQ(Dword(bytes, 8), 64u);           // biHeight: image and mask
  EXPECT_EQ(Dword(bytes, 12), 0x00040001u);  // 1 plane, 4 bits per pixel
  EXPECT_EQ(Dword(bytes, 16), std::uint32_t{BI_RGB});
  EXPECT_EQ(Dword(bytes, 32), 0u);  // biClrUsed: the full 16
  constexpr std::size_t kPixels = 40 + 16 * 4, kMask = kPixels + 512;
  static_assert(kMask + 128 == 744);
  EXPECT_EQ(Dword(bytes, 40), 0x00000000u);           // colour 0 black
  EXPECT_EQ(Dword(bytes, 40 + 15 * 4), 0x00FFFFFFu);  // colour 15 white

  auto transparent = [&](int x, int y) {  // y from the top; rows are stored bottom-up
    return (bytes[kMask + (31 - y) * 4 + x / 8] >> (7 - x % 8) & 1) != 0;
  };
  auto index = [&](int x, int y) {
    const std::uint8_t pair = bytes[kPixels + (31 - y) * 16 + x / 2];
    return x % 2 == 0 ? pair >> 4 : pair & 0xF;
  };
  const struct {
    int x, y;
    bool transparent;
  } points[] = {{0, 0, true},    {31, 0, true},  {0, 31, true}, {31, 31, true},
                {15, 15, false}, {16, 4, false}, {3, 16, false}};
  for (const auto& p : points) EXPECT_EQ(transparent(p.x, p.y), p.transparent) << p.x << "," << p.y;
  int opaque = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (transparent(x, y)) {
        EXPECT_EQ(index(x, y), 0) << x << "," << y;
      } else {
        ++opaque;
      }
    }
  }
  EXPECT_GT(opaque, 600);  // the disc fills most of the square
}

// Every resource is English (United Kingdom); lookups take integer identifiers of this
// module only, and handles that FindResourceA did not give fail.
TEST(Resources, Lookups) {
  HMODULE module = GetModuleHandleA(nullptr);
  const struct {
    LPCSTR name;
    LPCSTR type;
  } all[] = {{MAKEINTRESOURCE(101), RT_DIALOG},
             {MAKEINTRESOURCE(102), RT_GROUP_ICON},
             {MAKEINTRESOURCE(1), RT_ICON},
             {MAKEINTRESOURCE(1), RT_VERSION}};
  for (const auto& r : all) {
    HRSRC info = FindResourceA(module, r.name, r.type);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(FindResourceA(nullptr, r.name, r.type), info);  // NULL is this module
    EXPECT_EQ(vek::kernel::FindResourceInLanguage(module, r.name, r.type, 0x0809), info);
    EXPECT_EQ(vek::kernel::FindResourceInLanguage(module, r.name, r.type, 0x0409), nullptr);
  }

  // Not found: another identifier or type, a name given as text, another module.
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(100), RT_DIALOG), nullptr);
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(101), RT_ICON), nullptr);
  EXPECT_EQ(FindResourceA(module, "101", RT_DIALOG), nullptr);
  EXPECT_EQ(FindResourceA(module, "#101", RT_DIALOG), nullptr);
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(101), "DIALOG"), nullptr);
  HMODULE other = reinterpret_cast<HMODULE>(reinterpret_cast<std::uintptr_t>(module) + 1);
  EXPECT_EQ(FindResourceA(other, MAKEINTRESOURCE(101), RT_DIALOG), nullptr);

  // Handles of the wrong kind or made up.
  HRSRC info = FindResourceA(module, MAKEINTRESOURCE(101), RT_DIALOG);
  HGLOBAL data = LoadResource(module, info);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(LoadResource(other, info), nullptr);
  EXPECT_EQ(SizeofResource(other, info), 0u);
  EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(data)), nullptr);
  EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(info)), nullptr);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  EXPECT_EQ(SizeofResource(module, nullptr), 0u);
}

// The image parser reads integer and text identifiers and refuses images that run past
// their end or whose headers do not add up.
TEST(Resources, ImageParser) {
  auto entry = [](std::vector<std::uint8_t> ids, std::vector<std::uint8_t> data, std::uint32_t header_size) {
    std::vector<std::uint8_t> out;
    auto put32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    put32(header_size);
    out.insert(out.end(), ids.begin(), ids.end());
    while (out.size() % 4) out.push_back(0);
    put32(0);
    out.insert(out.end(), {0x30, 0x10, 0x09, 0x08});  // memory flags, language 0x0809
    put32(0);
    put32(0);
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
    return out;
  };
  const std::vector<std::uint8_t> dialog = entry({0xFF, 0xFF, 5, 0, 0xFF, 0xFF, 101, 0}, {1, 2, 3}, 32);
  const std::vector<std::uint8_t> named = entry({0xFF, 0xFF, 5, 0, 'A', 0, 'B', 0, 0, 0}, {7}, 36);

  auto ok = vek::kernel::ParseResourceImage(dialog);
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->size(), 1u);
  EXPECT_EQ((*ok)[0].type, 5);
  EXPECT_EQ((*ok)[0].name, 101);
  EXPECT_EQ((*ok)[0].language, 0x0809);
  EXPECT_EQ(std::vector<std::uint8_t>((*ok)[0].data.begin(), (*ok)[0].data.end()),
            (std::vector<std::uint8_t>{1, 2, 3}));

  auto with_name = vek::kernel::ParseResourceImage(named);
  ASSERT_TRUE(with_name);
  EXPECT_EQ((*with_name)[0].name, 0);  // text names match no integer identifier

  const struct {
    const char* what;
    std::vector<std::uint8_t> image;
  } bad[] = {
      {"cut inside the data", {dialog.begin(), dialog.end() - 4}},
      {"cut inside the header", {dialog.begin(), dialog.begin() + 20}},
      {"header size that disagrees", entry({0xFF, 0xFF, 5, 0, 0xFF, 0xFF, 101, 0}, {1}, 40)},
      {"name that never ends", {0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 5, 0, 'A', 0, 'B', 0}},
  };
  for (const auto& c : bad) EXPECT_FALSE(vek::kernel::ParseResourceImage(c.image)) << c.what;
}

}  // namespace
}  // namespace vek::testing
