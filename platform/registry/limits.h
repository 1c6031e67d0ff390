// limits.h: what a key path or a value name may hold, as the platform's registry allows:
// 512 levels of keys, 255 characters in a key name, 16,383 in a value name, and no line
// break (a .reg file could not carry it). The Reg* functions refuse names past these, and
// the tools say which one was passed.
#pragma once

#include <cstddef>
#include <string_view>

namespace vek::registry {

constexpr std::size_t kMaxDepth = 512;             // levels of keys below HKEY_CURRENT_USER
constexpr std::size_t kMaxKeyNameChars = 255;      // characters in one key name
constexpr std::size_t kMaxValueNameChars = 16383;  // characters in a value name

// Characters of UTF-8 text; a byte outside UTF-8 counts as one.
inline std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// What is wrong with one key name or a value name, or nullptr when nothing is.
inline const char* NameProblem(std::string_view name, bool key) {
  if (name.find_first_of("\r\n") != std::string_view::npos) {
    return "a name holds a line break (CR or LF)";
  }
  if (name.find('\0') != std::string_view::npos) return "a name holds a NUL character";
  if (key && Characters(name) > kMaxKeyNameChars) {
    return "a key name is longer than 255 characters";
  }
  if (!key && Characters(name) > kMaxValueNameChars) {
    return "a value name is longer than 16,383 characters";
  }
  return nullptr;
}

// What is wrong with a key `levels` deep below HKEY_CURRENT_USER, or nullptr.
inline const char* DepthProblem(std::size_t levels) {
  return levels > kMaxDepth ? "the key is more than 512 levels deep" : nullptr;
}

// What is wrong with a key path below HKEY_CURRENT_USER (names separated by single
// backslashes, "" for the root itself), or nullptr.
inline const char* KeyPathProblem(std::string_view path) {
  std::size_t levels = 0;
  for (std::string_view names = path; !names.empty(); ++levels) {
    const std::size_t end = names.find('\\');
    if (const char* problem = NameProblem(names.substr(0, end), true)) return problem;
    names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
  }
  return DepthProblem(levels);
}

}  // namespace vek::registry
