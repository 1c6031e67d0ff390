// reg_file.h: reading .reg files, "Windows Registry Editor Version 5.00" (UTF-16LE with a
// byte-order mark, or UTF-8) and "REGEDIT4" (8-bit: UTF-8, or else Windows-1252), into the
// changes they describe, one at a time as the bytes come in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vekreg {

// One change, in file order. Key paths are below HKEY_CURRENT_USER ("" is the root).
struct RegChange {
  enum class Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue };
  Kind kind = Kind::kCreateKey;    // what to do
  std::string key;                 // the key created or deleted, or that holds the value
  std::string name;                // the value's name ("" for the default value)
  std::uint32_t type = 0;          // the value's type
  std::vector<std::uint8_t> data;  // the value's bytes as the hive keeps them
  int line = 0;                    // where in the file it was written (from 1)
};

// Reads the changes of one file in order. Only the current line is held, so a file of any
// size is read in the memory of its longest line.
class RegReader {
 public:
  // Fills `buffer` with the file's next bytes: how many (0 at the end), or -1 when the
  // file cannot be read.
  using Source = std::function<std::ptrdiff_t(std::span<std::uint8_t> buffer)>;
  explicit RegReader(Source source);

  // The next change into *change: false at the end of the file or at an error.
  bool Next(RegChange* change);
  // The line of the first error (0: none) and what is wrong there.
  int error_line() const { return error_line_; }
  const std::string& error() const { return error_; }

 private:
  bool Fill();
  std::size_t FindEnd(std::size_t from) const;
  bool NextLine(std::string* line);
  bool Fail(int line, std::string message);

  Source source_;                     // where the bytes come from
  std::vector<std::uint8_t> buffer_;  // bytes read and not yet taken
  std::size_t taken_ = 0;             // of buffer_, the bytes already made lines
  bool ended_ = false;                // the source has no more bytes
  bool started_ = false;              // the encoding is known
  bool utf16_ = false;                // the file is UTF-16LE
  bool regedit4_ = false;             // the header said REGEDIT4
  bool header_ = false;               // the header line has been read
  int number_ = 0;                    // the physical line last read
  int error_line_ = 0;                // see error_line()
  std::string error_;                 // see error()
  std::string key_;                   // the key that values go to
  bool has_key_ = false;              // ... once a [KEY] came
  bool key_deleted_ = false;          // the current section is a [-KEY]
};

// A whole file in memory, read with RegReader.
struct RegFile {
  std::vector<RegChange> changes;  // everything the file asks for, when it parsed
  int error_line = 0;              // the line of the first error (0: none)
  std::string error;               // what is wrong there
};
RegFile ParseRegFile(std::span<const std::uint8_t> bytes);

}  // namespace vekreg
