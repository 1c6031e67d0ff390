// The version resource read back as a reader of version information reads it: every block
// on a 32-bit boundary, every length covering exactly its block, the fixed record's fields,
// the texts of the one string table and the one translation.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vek::testing {
namespace {

// One node of the version tree. The node owns its children, but value is only a view into the
// bytes given to ParseBlock, so those bytes must outlive it.
struct Block {
  std::string key;
  std::uint16_t type = 0;               // 0 binary, 1 text
  // Counts 16-bit units when type is 1 and bytes otherwise; ParseBlock converts it.
  std::uint16_t value_length = 0;       // as stored
  std::span<const std::uint8_t> value;  // the value's bytes (texts with their zero)
  std::vector<Block> children;
};

// Reads little-endian and checks no bounds, so callers must know that at + 1 lies inside the span.
std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t Dword(std::span<const std::uint8_t> b, std::size_t at) {
  return Word(b, at) | std::uint32_t{Word(b, at + 2)} << 16;
}
// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Parses the block at `at` of `all`; fails the test on any length or alignment fault.
Block ParseBlock(std::span<const std::uint8_t> all, std::size_t at) {
  Block block;
  EXPECT_EQ(at % 4, 0u) << "block not on a 32-bit boundary";
  const std::size_t length = Word(all, at);
  EXPECT_LE(at + length, all.size());
  // From here pos counts from the block's own start, and the view ends at its stored length.
  const auto bytes = all.subspan(at, length);
  block.value_length = Word(bytes, 2);
  block.type = Word(bytes, 4);
  std::size_t pos = 6;
  // Keeps the low byte of each UTF-16 unit, which is enough for ASCII keys.
  for (std::uint16_t c; (c = Word(bytes, pos)) != 0; pos += 2) block.key += static_cast<char>(c);
  // Skips the key's zero, then pads relative to the whole resource, not the block. For the root,
  // the 15-letter key ends at 36, its zero at 38, and the value starts at 40.
  pos = Align4(at + pos + 2) - at;
  const std::size_t value_bytes = block.type == 1 ? block.value_length * 2u : block.value_length;
  block.value = bytes.subspan(pos, value_bytes);
  pos += value_bytes;
  // A child's length leaves out the padding after it, so each start is aligned anew; the loop ends
  // when no byte of this block lies past that padding.
  while (Align4(at + pos) - at < length) {
    pos = Align4(at + pos) - at;
    block.children.push_back(ParseBlock(all, at + pos));
    pos += Word(all, at + pos);
  }
  // Here pos is the end of the value or of the last child, so padding counted into the length
  // fails too.
  EXPECT_EQ(pos, length) << "length of " << block.key << " does not end at its content";
  return block;
}

std::string Text(std::span<const std::uint8_t> value) {
  std::string out;
  // Stops at the first zero or at the end; an empty value gives an empty string.
  for (std::size_t i = 0; i + 1 < value.size() && Word(value, i) != 0; i += 2) {
    out += static_cast<char>(Word(value, i));
  }
  return out;
}

TEST(VersionResource, ReadsBackFieldByField) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, MAKEINTRESOURCE(1), RT_VERSION);
  ASSERT_NE(info, nullptr);
  const std::span<const std::uint8_t> bytes(
      static_cast<const std::uint8_t*>(LockResource(LoadResource(module, info))),
      SizeofResource(module, info));

  const Block root = ParseBlock(bytes, 0);
  // ParseBlock accepts a length shorter than the resource; the root must cover all of it.
  EXPECT_EQ(Word(bytes, 0), bytes.size());
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  EXPECT_EQ(root.type, 0);
  ASSERT_EQ(root.value.size(), 52u);

  // The fixed record.
  const struct {
    const char* field;
    std::size_t offset;
    std::uint32_t value;
  } fixed[] = {
      {"signature", 0, 0xFEEF04BD},
      {"record version", 4, 0x00010000},
      {"file version high", 8, 0x00020000},
      {"file version low", 12, 0x00000002},
      {"product version high", 16, 0x00010000},
      {"product version low", 20, 0x00000001},
      {"flags", 28, 0},
      {"operating system", 32, 0x00040004},
      {"file type", 36, 1},
      {"subtype", 40, 0},
  };
  // The size check above keeps these offsets inside the record.
  for (const auto& f : fixed) EXPECT_EQ(Dword(root.value, f.offset), f.value) << f.field;

  ASSERT_EQ(root.children.size(), 2u);
  const Block& strings = root.children[0];
  EXPECT_EQ(strings.key, "StringFileInfo");
  ASSERT_EQ(strings.children.size(), 1u);
  const Block& table = strings.children[0];
  EXPECT_EQ(table.key, "080904b0");

  std::map<std::string, std::string> texts;
  for (const Block& s : table.children) {
    EXPECT_EQ(s.type, 1) << s.key;
    // Without this stop, size() - 2 below would wrap around on an empty value.
    ASSERT_FALSE(s.value.empty()) << s.key;
    EXPECT_EQ(Word(s.value, s.value.size() - 2), 0) << s.key << " ends in a zero";
    texts[s.key] = Text(s.value);
  }
  const std::map<std::string, std::string> expected = {
      {"CompanyName", "Torvelin"},
      {"FileDescription", "Vek"},
      {"FileVersion", "2.00 Build 2"},
      {"InternalName", "Vek"},
      {"LegalCopyright", "Copyright (C) Torvelin"},
      {"OriginalFilename", "Vek.exe"},
      {"ProductName", "Quillory"},
      {"ProductVersion", "1.00"},
  };
  // Comparing whole maps also catches missing or additional strings, while their order in the
  // table is free.
  EXPECT_EQ(texts, expected);

  const Block& vars = root.children[1];
  EXPECT_EQ(vars.key, "VarFileInfo");
  ASSERT_EQ(vars.children.size(), 1u);
  const Block& translation = vars.children[0];
  EXPECT_EQ(translation.key, "Translation");
  EXPECT_EQ(translation.type, 0);
  ASSERT_EQ(translation.value.size(), 4u);
  EXPECT_EQ(Word(translation.value, 0), 0x0809);
  // 1200 is 0x04B0, so this pair matches the string table's key 080904b0.
  EXPECT_EQ(Word(translation.value, 2), 1200);
}

}  // namespace
}  // namespace vek::testing
