// reg_writer.h: writing keys and values as a "Windows Registry Editor Version 5.00" file
// (UTF-16LE with a byte-order mark, CR LF line ends) that reg_file.h reads back to the same
// bytes, types and order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vekreg {

struct DumpedValue {
  std::string name;                // "" for the default value
  std::uint32_t type = 0;          // as stored
  std::vector<std::uint8_t> data;  // as stored
};

struct DumpedKey {
  std::string path;                  // the full name, "HKEY_CURRENT_USER\..."
  std::vector<DumpedValue> values;   // in the order the hive lists them
};

// The file's bytes for `keys`, in the order given.
std::vector<std::uint8_t> WriteRegFile(const std::vector<DumpedKey>& keys);

}  // namespace vekreg
