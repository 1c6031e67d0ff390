// text16.cpp: UTF-16LE to and from the hive's 8-bit text (UTF-8, other bytes escaped as
// lone surrogates), and Windows-1252 to UTF-8.
#include "text16.h"

namespace vekreg {
namespace {

// Converts text between UTF-16LE and 8-bit strings, working on one code point at a time. ToUtf16
// and IsUtf8 both step through their input with DecodeUtf8, so they agree on which bytes are
// valid; FromUtf16 and FromWindows1252 build their output with AppendUtf8. No function reports an
// error: input that does not decode is escaped, replaced or, in IsUtf8, answered with false.
constexpr std::uint32_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF stand for bytes 0x80..0xFF

// Does not check `cp`: a surrogate passed here would become three bytes that DecodeUtf8 refuses,
// so FromUtf16 sorts surrogates out first.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUnit(std::vector<std::uint8_t>& out, std::uint32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// The length of the valid UTF-8 sequence at the start of `s` and its code point, or 0.
std::size_t DecodeUtf8(std::string_view s, std::uint32_t* cp) {
  // Reads s[0] unchecked, so `s` must not be empty; both callers loop only while text is left.
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  std::size_t length = 0;
  std::uint32_t value = 0;
  // The smallest code point that needs this length: C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
  std::uint32_t least = 0;
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, value = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, value = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, value = b0 & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return length;
}

}  // namespace

std::string FromUtf16(std::span<const std::uint8_t> units) {
  std::string out;
  const std::size_t count = units.size() / 2;
  auto unit = [&](std::size_t i) -> std::uint32_t { return units[2 * i] | (units[2 * i + 1] << 8); };
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t u = unit(i);
    // Pairs must be tested before escapes, since a pair's low half may lie in U+DC80..U+DCFF too.
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      // The bare byte goes out, not an encoded code point, so the result need not be valid UTF-8.
      out += static_cast<char>(u - kEscapeBase);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);  // a lone surrogate that stands for no byte
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::vector<std::uint8_t> ToUtf16(std::string_view text) {
  std::vector<std::uint8_t> out;
  // Enough for any input: one to three bytes become one unit, four bytes become two.
  out.reserve(text.size() * 2);
  while (!text.empty()) {
    std::uint32_t cp = 0;
    std::size_t length = DecodeUtf8(text, &cp);
    if (length == 0) {
      // Only bytes from 0x80 up can fail to decode, so the unit stays within the escape range.
      // Taking a single byte lets decoding resume at the next: E9 41 becomes DCE9 0041.
      AppendUnit(out, kEscapeBase + static_cast<std::uint8_t>(text[0]));
      length = 1;
    } else if (cp >= 0x10000) {
      AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
      AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      AppendUnit(out, cp);
    }
    text.remove_prefix(length);
  }
  return out;
}

// Empty text counts as valid.
bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    std::uint32_t cp = 0;
    const std::size_t length = DecodeUtf8(text, &cp);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string FromWindows1252(std::string_view text) {
  // 0x80..0x9F; the rest of the upper half is Latin-1, code point = byte.
  static constexpr std::uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                              0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Every byte has a mapping, so this cannot fail: 0x80 becomes U+20AC (E2 82 AC), 0xE9 becomes
    // U+00E9 (C3 A9).
    AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte);
  }
  return out;
}

}  // namespace vekreg
