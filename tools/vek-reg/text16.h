// text16.h: between the hive's 8-bit text and the UTF-16LE of version 5 .reg files.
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

}  // namespace vekreg
