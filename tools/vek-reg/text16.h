// text16.h: between the hive's 8-bit text and the UTF-16LE of version 5 .reg files, and
// from the Windows-1252 text of REGEDIT4 files written on the platform.
//
// The hive holds the bytes that the A functions return; its text is UTF-8. A byte that
// does not belong to valid UTF-8 travels as the lone surrogate U+DC00 + byte, so that any
// stored bytes survive a trip through UTF-16 unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vekreg {

// UTF-16LE code units (an odd last byte is ignored) to 8-bit text.
std::string FromUtf16(std::span<const std::uint8_t> units);
// 8-bit text to UTF-16LE code units.
std::vector<std::uint8_t> ToUtf16(std::string_view text);

// Whether `text` is valid UTF-8 throughout.
bool IsUtf8(std::string_view text);
// Windows-1252 text as UTF-8 (the five bytes that code page leaves undefined keep their
// C1 code points, as the platform's conversion maps them).
std::string FromWindows1252(std::string_view text);

}  // namespace vekreg
