// reg_writer.h: writing keys and values as a "Windows Registry Editor Version 5.00" file
// (UTF-16LE with a byte-order mark, CR LF line ends) that reg_file.h reads back to the same
// bytes, types and order.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vekreg {

struct DumpedValue {
  std::string name;                // "" for the default value
  std::uint32_t type = 0;          // as stored
  std::vector<std::uint8_t> data;  // as stored
};

struct DumpedKey {
  std::string path;                 // the full name, "HKEY_CURRENT_USER\..."
  std::vector<DumpedValue> values;  // in the order the hive lists them
};

// Writes the file as it is told its keys and values, in that order, through a buffer that
// it hands to `sink` whenever it fills; the file never needs to be held whole.
class RegWriter {
 public:
  // Takes the next bytes of the file; false when they could not be written.
  using Sink = std::function<bool(std::span<const std::uint8_t> bytes)>;
  explicit RegWriter(Sink sink);

  // A key by its full name ("HKEY_CURRENT_USER\..."); its values follow.
  bool Key(std::string_view path);
  bool Value(std::string_view name, std::uint32_t type, std::span<const std::uint8_t> data);
  // Hands over the rest; false when any write failed.
  bool Finish();

 private:
  bool Append(std::string_view text);

  Sink sink_;                         // where the bytes go
  std::vector<std::uint8_t> buffer_;  // UTF-16LE not yet handed over
  bool failed_ = false;               // a write failed
  bool first_ = true;                 // no key written yet
};

// The file's bytes for `keys`, in the order given.
std::vector<std::uint8_t> WriteRegFile(const std::vector<DumpedKey>& keys);

}  // namespace vekreg
