// reg_file.cpp: the .reg parser. The bytes are cut into lines as they come in, each line
// becomes 8-bit text (UTF-16LE is converted, REGEDIT4 text that is not UTF-8 is taken as
// Windows-1252; see text16.h), hex data ending in a backslash goes on in the next line, and
// each logical line is a header, a comment, a [KEY] or [-KEY], or a value:
//   "name"="text"  "name"=dword:1f  "name"=hex:01,02  "name"=hex(7):...  "name"=-  @=...
// A comment (from a ';' outside quotes) ends its line, whatever it ends with. Every read
// goes through a Cursor over one line, which cannot run past its end.
//
// Divided into: the cursor over a line; the parts of a line (quoted strings, hex bytes,
// [KEY] lines, values); logical lines (where hex data goes on, trimming); the lines of the
// source as the bytes come in; and the changes they make.
#include "reg_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "key_name.h"
#include "registry/limits.h"
#include "text16.h"

namespace vekreg {
namespace {

constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4 = "REGEDIT4";
// How much is read from the source at a time.
constexpr std::size_t kChunk = 64 << 10;

struct Error {
  std::string message;  // what is wrong
};

// --- The cursor over a line ---------------------------------------------------------------

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A bounded reader over one logical line.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void Skip() { ++pos_; }
  std::size_t Position() const { return pos_; }
  void SkipBlanks() {
    while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool Take(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }
  // Takes `word` if it comes next, without regard to case.
  bool TakeWord(std::string_view word) {
    if (text_.size() - pos_ < word.size() || !EqualsNoCase(text_.substr(pos_, word.size()), word)) {
      return false;
    }
    pos_ += word.size();
    return true;
  }
  // After a value only blanks and a comment may follow.
  bool RestIsEmpty() {
    SkipBlanks();
    return AtEnd() || Peek() == ';';
  }
  // Up to `most` hex digits as a number; nothing when there is no digit.
  std::optional<std::uint64_t> Hex(std::size_t most) {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (!AtEnd() && HexDigit(Peek()) >= 0) {
      if (++digits > most) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(HexDigit(Peek()));
      Skip();
    }
    if (digits == 0) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;  // the line
  std::size_t pos_ = 0;    // the next character
};

// --- The parts of a line ------------------------------------------------------------------

// A quoted string after its opening quote, with \\ and \" unescaped.
std::optional<Error> QuotedString(Cursor& in, std::string* out) {
  for (;;) {
    if (in.AtEnd()) return Error{"a quoted string has no closing quote"};
    const char c = in.Peek();
    in.Skip();
    if (c == '"') return std::nullopt;
    if (c == '\\') {
      const char next = in.Peek();
      if (in.AtEnd() || (next != '\\' && next != '"')) {
        return Error{"a backslash in a quoted string must be followed by \\ or \""};
      }
      in.Skip();
      *out += next;
    } else {
      *out += c;
    }
  }
}

// Comma-separated hex bytes ("01,ff,0a"); an empty list and a trailing comma are allowed.
std::optional<Error> HexBytes(Cursor& in, std::vector<std::uint8_t>* out) {
  in.SkipBlanks();
  while (!in.AtEnd() && in.Peek() != ';') {
    const std::optional<std::uint64_t> byte = in.Hex(2);
    if (!byte) return Error{"hex data must be bytes of two hex digits separated by commas"};
    out->push_back(static_cast<std::uint8_t>(*byte));
    in.SkipBlanks();
    if (!in.Take(',')) break;
    in.SkipBlanks();
  }
  return std::nullopt;
}

// "HKEY_CURRENT_USER\a\b" (or "HKCU\a\b") to "a\b"; other roots are refused.
std::optional<Error> KeyPath(std::string_view full, std::string* out) {
  KeyName key = ParseKeyName(full);
  switch (key.problem) {
    case KeyName::Problem::kOtherRoot:
      return Error{"only keys below HKEY_CURRENT_USER can be imported, not \"" + key.root + "\""};
    case KeyName::Problem::kEmptyName:
      return Error{"a key name is empty"};
    case KeyName::Problem::kNone:
      break;
  }
  if (const char* problem = vek::registry::KeyPathProblem(key.path)) return Error{problem};
  *out = std::move(key.path);
  return std::nullopt;
}

// A [KEY] or [-KEY] line.
std::optional<Error> Section(Cursor& in, std::string_view line, RegChange* change) {
  const std::size_t close = line.rfind(']');
  if (close == std::string_view::npos) return Error{"a key line has no closing ]"};
  Cursor rest(line.substr(close + 1));
  if (!rest.RestIsEmpty()) return Error{"unexpected text after ]"};
  in.Skip();
  const bool remove = in.Take('-');
  const std::size_t start = remove ? 2 : 1;
  if (auto error = KeyPath(line.substr(start, close - start), &change->key)) return error;
  if (remove && change->key.empty()) return Error{"HKEY_CURRENT_USER itself cannot be deleted"};
  change->kind = remove ? RegChange::Kind::kDeleteKey : RegChange::Kind::kCreateKey;
  return std::nullopt;
}

// The data after "name"=, for a value that is set.
std::optional<Error> Data(Cursor& in, bool version5, RegChange* change) {
  change->kind = RegChange::Kind::kSetValue;
  if (in.Take('"')) {
    std::string text;
    if (auto error = QuotedString(in, &text)) return error;
    change->type = REG_SZ;
    change->data.assign(text.begin(), text.end());
    change->data.push_back(0);
    return std::nullopt;
  }
  if (in.TakeWord("dword:")) {
    const std::optional<std::uint64_t> value = in.Hex(8);
    if (!value) return Error{"dword: must be followed by 1 to 8 hex digits"};
    change->type = REG_DWORD;
    for (int i = 0; i < 4; ++i) change->data.push_back(static_cast<std::uint8_t>(*value >> (8 * i)));
    return std::nullopt;
  }
  if (!in.TakeWord("hex")) return Error{"the data must be \"text\", dword:, hex: or hex(N):"};
  change->type = REG_BINARY;
  if (in.Take('(')) {
    const std::optional<std::uint64_t> type = in.Hex(8);
    if (!type || !in.Take(')')) return Error{"hex( must hold a type in hex digits and a )"};
    change->type = static_cast<std::uint32_t>(*type);
  }
  if (!in.Take(':')) return Error{"hex data must start with hex: or hex(N):"};
  if (auto error = HexBytes(in, &change->data)) return error;
  const bool text = change->type == REG_SZ || change->type == REG_EXPAND_SZ || change->type == REG_MULTI_SZ;
  if (version5 && text) {
    if (change->data.size() % 2) return Error{"UTF-16 text data must have an even number of bytes"};
    const std::string converted = FromUtf16(change->data);
    change->data.assign(converted.begin(), converted.end());
  }
  return std::nullopt;
}

// A "name"=... or @=... line.
std::optional<Error> Value(Cursor& in, bool version5, RegChange* change) {
  if (!in.Take('@')) {
    in.Skip();  // the opening quote
    if (auto error = QuotedString(in, &change->name)) return error;
    if (const char* problem = vek::registry::NameProblem(change->name, false)) return Error{problem};
  }
  in.SkipBlanks();
  if (!in.Take('=')) return Error{"a value name must be followed by ="};
  in.SkipBlanks();
  if (in.Take('-')) {
    change->kind = RegChange::Kind::kDeleteValue;
  } else if (auto error = Data(in, version5, change)) {
    return error;
  }
  if (!in.RestIsEmpty()) return Error{"unexpected text after the value"};
  return std::nullopt;
}

// --- Logical lines ------------------------------------------------------------------------

// Where the hex data of a value line starts, or npos when the line is no hex value.
std::size_t HexDataStart(std::string_view line) {
  Cursor in(line);
  if (!in.Take('@')) {
    std::string name;
    if (!in.Take('"') || QuotedString(in, &name)) return std::string_view::npos;
  }
  in.SkipBlanks();
  if (!in.Take('=')) return std::string_view::npos;
  in.SkipBlanks();
  return in.TakeWord("hex") ? in.Position() : std::string_view::npos;
}

// The backslash that ends hex data from `from` on and continues it, or npos. Hex data holds
// no quote, so its comment starts at the first ';'.
std::size_t Continuation(std::string_view line, std::size_t from) {
  std::string_view data = line.substr(from);
  data = data.substr(0, data.find(';'));
  while (!data.empty() && (data.back() == ' ' || data.back() == '\t')) data.remove_suffix(1);
  if (data.empty() || data.back() != '\\') return std::string_view::npos;
  return from + data.size() - 1;
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view TrimStart(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

// --- The lines of the source --------------------------------------------------------------

RegReader::RegReader(Source source) : source_(std::move(source)) {}

bool RegReader::Fail(int line, std::string message) {
  error_line_ = line;
  error_ = std::move(message);
  return false;
}

// Appends the source's next bytes to the buffer, after dropping the bytes already taken.
bool RegReader::Fill() {
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(taken_));
  taken_ = 0;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kChunk);
  const std::ptrdiff_t got = source_(std::span(buffer_).subspan(had));
  buffer_.resize(had + static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0)));
  if (got < 0) return Fail(number_ + 1, "the file could not be read");
  if (got == 0) ended_ = true;
  return true;
}

// Where the line end (LF, or the UTF-16 unit LF) after `from` lies in the buffer, or npos.
std::size_t RegReader::FindEnd(std::size_t from) const {
  if (!utf16_) {
    const void* found = std::memchr(buffer_.data() + from, '\n', buffer_.size() - from);
    if (!found) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - buffer_.data());
  }
  for (std::size_t i = from; i + 1 < buffer_.size(); i += 2) {
    if (buffer_[i] == '\n' && buffer_[i + 1] == 0) return i;
  }
  return std::string_view::npos;
}

// The next physical line as 8-bit text, its end trimmed; false at the end of the file.
bool RegReader::NextLine(std::string* line) {
  if (!started_) {
    while (!ended_ && buffer_.size() < 3) {
      if (!Fill()) return false;
    }
    if (buffer_.size() >= 2 && buffer_[0] == 0xFF && buffer_[1] == 0xFE) {
      utf16_ = true;
      taken_ = 2;
    } else if (buffer_.size() >= 3 && buffer_[0] == 0xEF && buffer_[1] == 0xBB && buffer_[2] == 0xBF) {
      taken_ = 3;
    }
    started_ = true;
  }
  const std::size_t unit = utf16_ ? 2 : 1;
  std::size_t scan = taken_;  // where to look for the line's end
  std::size_t end;
  while ((end = FindEnd(scan)) == std::string_view::npos && !ended_) {
    const std::size_t looked = buffer_.size() - taken_;
    if (!Fill()) return false;
    scan = looked - looked % unit;
  }
  if (taken_ >= buffer_.size()) return false;
  const std::size_t stop = end == std::string_view::npos ? buffer_.size() : end;
  const std::span<const std::uint8_t> bytes(buffer_.data() + taken_, stop - taken_);
  taken_ = end == std::string_view::npos ? buffer_.size() : end + unit;
  ++number_;
  std::string text = utf16_ ? FromUtf16(bytes) : std::string(bytes.begin(), bytes.end());
  if (regedit4_ && !IsUtf8(text)) text = FromWindows1252(text);
  line->assign(TrimEnd(text));
  return true;
}

// --- Changes ------------------------------------------------------------------------------

bool RegReader::Next(RegChange* change) {
  if (error_line_) return false;
  std::string line;
  while (NextLine(&line)) {
    const std::string_view first = TrimStart(line);
    const int start = number_;
    if (!header_) {
      if (first.empty()) continue;
      if (first == kVersion4) {
        regedit4_ = true;
      } else if (first != kVersion5) {
        return Fail(start,
                    "the file must begin with \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
      }
      header_ = true;
      continue;
    }
    if (first.empty() || first.front() == ';') continue;
    std::string logical(first);
    if (const std::size_t data = HexDataStart(logical); data != std::string_view::npos) {
      std::string next;
      for (std::size_t cut = Continuation(logical, data); cut != std::string_view::npos;
           cut = Continuation(logical, cut)) {
        if (!NextLine(&next)) break;
        logical.resize(cut);
        logical += TrimStart(next);
      }
      if (error_line_) return false;
    }
    *change = RegChange();
    change->line = start;
    Cursor in(logical);
    std::optional<Error> error;
    if (logical.front() == '[') {
      error = Section(in, logical, change);
    } else if (logical.front() == '"' || logical.front() == '@') {
      if (!has_key_) return Fail(start, "a value comes before any [KEY]");
      if (key_deleted_) return Fail(start, "a value inside a [-KEY] section");
      change->key = key_;
      error = Value(in, !regedit4_, change);
    } else {
      error = Error{"expected [KEY], \"name\"=... or @=..."};
    }
    if (error) return Fail(start, error->message);
    if (change->kind == RegChange::Kind::kCreateKey || change->kind == RegChange::Kind::kDeleteKey) {
      key_ = change->key;
      has_key_ = true;
      key_deleted_ = change->kind == RegChange::Kind::kDeleteKey;
    }
    return true;
  }
  if (error_line_) return false;
  if (!header_) return Fail(1, "the file is empty");
  return false;
}

RegFile ParseRegFile(std::span<const std::uint8_t> bytes) {
  RegReader reader([&bytes](std::span<std::uint8_t> buffer) {
    const std::size_t count = std::min(buffer.size(), bytes.size());
    std::copy_n(bytes.begin(), count, buffer.begin());
    bytes = bytes.subspan(count);
    return static_cast<std::ptrdiff_t>(count);
  });
  RegFile file;
  RegChange change;
  while (reader.Next(&change)) file.changes.push_back(std::move(change));
  if (reader.error_line()) {
    file.changes.clear();
    file.error_line = reader.error_line();
    file.error = reader.error();
  }
  return file;
}

}  // namespace vekreg
