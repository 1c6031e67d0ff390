// reg_file.h: reading .reg files, "Windows Registry Editor Version 5.00" (UTF-16LE with a
// byte-order mark, or UTF-8) and "REGEDIT4" (8-bit), into the changes they describe.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vekreg {

// One change, in file order. Key paths are below HKEY_CURRENT_USER ("" is the root).
struct RegChange {
  enum class Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue };
  Kind kind = Kind::kCreateKey;     // what to do
  std::string key;                  // the key created or deleted, or that holds the value
  std::string name;                 // the value's name ("" for the default value)
  std::uint32_t type = 0;           // the value's type
  std::vector<std::uint8_t> data;   // the value's bytes as the hive keeps them
  int line = 0;                     // where in the file it was written (from 1)
};

struct RegFile {
  std::vector<RegChange> changes;  // everything the file asks for, when it parsed
  int errorLine = 0;               // the line of the first error (0: none)
  std::string error;               // what is wrong there
};

// Reads a whole .reg file. On an error, `changes` is empty.
RegFile ParseRegFile(std::span<const std::uint8_t> bytes);

}  // namespace vekreg
