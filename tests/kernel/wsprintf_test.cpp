// Tests of wsprintfA.
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

namespace vek::testing {
namespace {

// The conversions, flags, widths, precisions and size prefixes give what the platform's
// formatter gives; the result is the number of characters stored.
TEST(Wsprintf, Conversions) {
  struct Case {
    const char* expected;
    int (*format)(char*);
  } cases[] = {
      {"0", [](char* b) { return wsprintfA(b, "%d", 0); }},
      {"-1", [](char* b) { return wsprintfA(b, "%d", -1); }},
      {"2147483647", [](char* b) { return wsprintfA(b, "%d", INT_MAX); }},
      {"-2147483648", [](char* b) { return wsprintfA(b, "%i", INT_MIN); }},
      {"4294967295", [](char* b) { return wsprintfA(b, "%u", UINT_MAX); }},
      {"deadbeef DEADBEEF", [](char* b) { return wsprintfA(b, "%x %X", 0xdeadbeefu, 0xdeadbeefu); }},
      {"0x1f 0X1F 0", [](char* b) { return wsprintfA(b, "%#x %#X %#x", 31u, 31u, 0u); }},
      {"[   42][42   ][-0042]", [](char* b) { return wsprintfA(b, "[%5d][%-5d][%05d]", 42, 42, -42); }},
      {"[007][  -007][]", [](char* b) { return wsprintfA(b, "[%.3d][%6.3d][%.0d]", 7, -7, 0); }},
      {"-1 65535 7", [](char* b) { return wsprintfA(b, "%hd %hu %ld", 0xffff, 0x1ffff, 7); }},
      {"abc|ab|  abc|abc  |(null)",
       [](char* b) {
         return wsprintfA(b, "%s|%.2s|%5s|%-5s|%s", "abc", "abc", "abc", "abc", (const char*)nullptr);
       }},
      {"x  y%z", [](char* b) { return wsprintfA(b, "%c%3c%%%c", 'x', 'y', 'z'); }},
      {"unknown q, trailing ", [](char* b) { return wsprintfA(b, "unknown %q, trailing %"); }},
  };
  for (const auto& c : cases) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    const int length = c.format(buffer);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected))) << c.expected;
  }
}

// The output stops at 1023 characters and its NUL, whatever the text or the width asks for;
// nothing past 1024 bytes is touched.
TEST(Wsprintf, OutputLimitIs1024Bytes) {
  const std::string long_text(2000, 'a');
  struct Case {
    const char* what;
    int (*format)(char*, const char*);
  } cases[] = {
      {"long text", [](char* b, const char* t) { return wsprintfA(b, "%s", t); }},
      {"wide field", [](char* b, const char*) { return wsprintfA(b, "%5000d", 1); }},
      {"long format", [](char* b, const char* t) { return wsprintfA(b, t); }},
  };
  for (const auto& c : cases) {
    char buffer[1100];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(c.format(buffer, long_text.c_str()), 1023) << c.what;
    EXPECT_EQ(std::strlen(buffer), 1023u) << c.what;
    EXPECT_EQ(buffer[1024], '#') << c.what;
  }
}

}  // namespace
}  // namespace vek::testing
