// dialog_template_test.cpp: reading dialog templates, both layouts, and refusing bytes
// that are cut short or run on without an end.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "user/dialog_template.h"

namespace vek::testing {
namespace {

using vek::user::ParseDialogTemplate;

std::span<const std::uint8_t> ModuleTemplate(int id) {
  const HMODULE module = GetModuleHandleA(nullptr);
  const HRSRC found = FindResourceA(module, MAKEINTRESOURCE(id), RT_DIALOG);
  if (!found) return {};
  return {static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found))),
          SizeofResource(module, found)};
}

// Little-endian bytes, built field by field.
struct Bytes {
  std::vector<std::uint8_t> out;
  Bytes& W(std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Bytes& D(std::uint32_t v) { return W(v & 0xFFFF).W(v >> 16); }
  Bytes& S(const char* text) {  // UTF-16 with its terminating zero
    for (; *text; ++text) W(static_cast<std::uint8_t>(*text));
    return W(0);
  }
};

// A plain DLGTEMPLATE with a caption, a class named by number and a font.
std::vector<std::uint8_t> PlainTemplate() {
  Bytes b;
  b.D(WS_POPUP | WS_CAPTION | DS_SETFONT).D(WS_EX_TOOLWINDOW).W(0);
  b.W(static_cast<std::uint16_t>(-5)).W(10).W(100).W(50);
  b.W(0).W(0xFFFF).W(0x8002).S("Hi").W(9).S("Tahoma");
  return b.out;
}

// The program's own template reads as it was declared.
TEST(DialogTemplate, ReadsTheExtendedLayout) {
  const auto bytes = ModuleTemplate(101);
  ASSERT_EQ(bytes.size(), 66u);
  const auto t = ParseDialogTemplate(bytes);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->extended);
  EXPECT_EQ(t->ex_style, DWORD{WS_EX_TOOLWINDOW});
  EXPECT_EQ(t->style, 0x80000A40u);
  EXPECT_EQ(t->items, 0);
  EXPECT_EQ(t->cx, 152);
  EXPECT_EQ(t->cy, 218);
  EXPECT_FALSE(t->has_menu);
  EXPECT_FALSE(t->has_class);
  EXPECT_TRUE(t->title.empty());
  EXPECT_TRUE(t->has_font);
  EXPECT_EQ(t->point_size, 8);
  EXPECT_EQ(t->charset, 1);
  EXPECT_EQ(t->typeface, u"MS Sans Serif");
}

TEST(DialogTemplate, ReadsThePlainLayout) {
  const auto t = ParseDialogTemplate(PlainTemplate());
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->extended);
  EXPECT_EQ(t->style, DWORD{WS_POPUP | WS_CAPTION | DS_SETFONT});
  EXPECT_EQ(t->ex_style, DWORD{WS_EX_TOOLWINDOW});
  EXPECT_EQ(t->x, -5);
  EXPECT_EQ(t->cx, 100);
  EXPECT_TRUE(t->has_class);
  EXPECT_EQ(t->title, u"Hi");
  EXPECT_EQ(t->point_size, 9);
  EXPECT_EQ(t->typeface, u"Tahoma");
}

// Every template cut anywhere before its end is refused, as is a string without its end.
TEST(DialogTemplate, RefusesBytesCutShort) {
  const auto full = ModuleTemplate(101);
  const std::vector<std::uint8_t> plain = PlainTemplate();
  for (const std::span<const std::uint8_t> bytes : {full, std::span<const std::uint8_t>(plain)})
    for (std::size_t n = 0; n < bytes.size(); ++n)
      EXPECT_FALSE(ParseDialogTemplate(bytes.first(n))) << n << " bytes";

  std::vector<std::uint8_t> unended(plain.begin(), plain.end() - 2);  // the typeface's zero
  unended.insert(unended.end(), {'x', 0, 'y', 0});
  EXPECT_FALSE(ParseDialogTemplate(unended));
}

}  // namespace
}  // namespace vek::testing
