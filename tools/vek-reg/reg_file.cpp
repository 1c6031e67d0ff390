// reg_file.cpp: the .reg parser. The bytes become 8-bit text (UTF-16LE is converted, see
// text16.h), the text becomes logical lines (a line ending in a backslash goes on in the
// next), and each line is a header, a comment, a [KEY] or [-KEY], or a value:
//   "name"="text"  "name"=dword:1f  "name"=hex:01,02  "name"=hex(7):...  "name"=-  @=...
// Every read goes through a Cursor over one line, which cannot run past its end.
#include "reg_file.h"

#include <optional>
#include <string_view>

#include "text16.h"

namespace vekreg {
namespace {

constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4 = "REGEDIT4";
constexpr std::uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4,
                        kRegMultiSz = 7;

struct Error {
  std::string message;  // what is wrong
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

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
  const std::size_t slash = full.find('\\');
  const std::string_view root = full.substr(0, slash);
  if (!EqualsNoCase(root, "HKEY_CURRENT_USER") && !EqualsNoCase(root, "HKCU")) {
    return Error{"only keys below HKEY_CURRENT_USER can be imported, not \"" +
                 std::string(root) + "\""};
  }
  std::string_view rest = slash == std::string_view::npos ? "" : full.substr(slash + 1);
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (!rest.empty() && (rest.front() == '\\' || rest.find("\\\\") != std::string_view::npos)) {
    return Error{"a key name is empty"};
  }
  *out = std::string(rest);
  return std::nullopt;
}

struct Parser {
  bool version5 = false;                 // UTF-16 text in hex(1), hex(2), hex(7)
  std::optional<std::string> key;        // the key that values go to
  bool keyDeleted = false;               // the current section is a [-KEY]
  std::vector<RegChange> changes;        // the result so far

  std::optional<Error> Section(Cursor& in, std::string_view line, int number) {
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos) return Error{"a key line has no closing ]"};
    Cursor rest(line.substr(close + 1));
    if (!rest.RestIsEmpty()) return Error{"unexpected text after ]"};
    in.Skip();
    const bool remove = in.Take('-');
    const std::size_t start = remove ? 2 : 1;
    std::string path;
    if (auto error = KeyPath(line.substr(start, close - start), &path)) return error;
    if (remove && path.empty()) return Error{"HKEY_CURRENT_USER itself cannot be deleted"};
    RegChange change;
    change.kind = remove ? RegChange::Kind::kDeleteKey : RegChange::Kind::kCreateKey;
    change.key = path;
    change.line = number;
    changes.push_back(std::move(change));
    key = path;
    keyDeleted = remove;
    return std::nullopt;
  }

  std::optional<Error> Value(Cursor& in, int number) {
    if (!key) return Error{"a value comes before any [KEY]"};
    if (keyDeleted) return Error{"a value inside a [-KEY] section"};
    RegChange change;
    change.key = *key;
    change.line = number;
    if (!in.Take('@')) {
      in.Skip();  // the opening quote
      if (auto error = QuotedString(in, &change.name)) return error;
    }
    in.SkipBlanks();
    if (!in.Take('=')) return Error{"a value name must be followed by ="};
    in.SkipBlanks();
    if (in.Take('-')) {
      change.kind = RegChange::Kind::kDeleteValue;
    } else if (auto error = Data(in, &change)) {
      return error;
    }
    if (!in.RestIsEmpty()) return Error{"unexpected text after the value"};
    changes.push_back(std::move(change));
    return std::nullopt;
  }

  std::optional<Error> Data(Cursor& in, RegChange* change) {
    change->kind = RegChange::Kind::kSetValue;
    if (in.Take('"')) {
      std::string text;
      if (auto error = QuotedString(in, &text)) return error;
      change->type = kRegSz;
      change->data.assign(text.begin(), text.end());
      change->data.push_back(0);
      return std::nullopt;
    }
    if (in.TakeWord("dword:")) {
      const std::optional<std::uint64_t> value = in.Hex(8);
      if (!value) return Error{"dword: must be followed by 1 to 8 hex digits"};
      change->type = kRegDword;
      for (int i = 0; i < 4; ++i) change->data.push_back(static_cast<std::uint8_t>(*value >> (8 * i)));
      return std::nullopt;
    }
    if (!in.TakeWord("hex")) return Error{"the data must be \"text\", dword:, hex: or hex(N):"};
    change->type = kRegBinary;
    if (in.Take('(')) {
      const std::optional<std::uint64_t> type = in.Hex(8);
      if (!type || !in.Take(')')) return Error{"hex( must hold a type in hex digits and a )"};
      change->type = static_cast<std::uint32_t>(*type);
    }
    if (!in.Take(':')) return Error{"hex data must start with hex: or hex(N):"};
    if (auto error = HexBytes(in, &change->data)) return error;
    const bool text = change->type == kRegSz || change->type == kRegExpandSz ||
                      change->type == kRegMultiSz;
    if (version5 && text) {
      if (change->data.size() % 2) return Error{"UTF-16 text data must have an even number of bytes"};
      const std::string converted = FromUtf16(change->data);
      change->data.assign(converted.begin(), converted.end());
    }
    return std::nullopt;
  }
};

// The file as 8-bit text: UTF-16LE with its mark is converted, a UTF-8 mark dropped.
std::string AsText(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return FromUtf16(bytes.subspan(2));
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  return std::string(bytes.begin(), bytes.end());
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

RegFile ParseRegFile(std::span<const std::uint8_t> bytes) {
  const std::string text = AsText(bytes);
  std::string_view rest = text;
  Parser parser;
  bool header = false;
  int number = 0;
  auto fail = [](int line, std::string message) {
    RegFile file;
    file.errorLine = line;
    file.error = std::move(message);
    return file;
  };
  auto nextLine = [&]() {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++number;
    return TrimEnd(line);
  };
  while (!rest.empty()) {
    std::string_view first = TrimStart(nextLine());
    const int start = number;
    if (!header) {
      if (first.empty()) continue;
      if (first == kVersion5) {
        parser.version5 = true;
      } else if (first != kVersion4) {
        return fail(start, "the file must begin with \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
      }
      header = true;
      continue;
    }
    if (first.empty() || first.front() == ';') continue;
    // A line ending in a backslash goes on in the next one.
    std::string line(first);
    while (!line.empty() && line.back() == '\\' && !rest.empty()) {
      line.pop_back();
      line += TrimStart(nextLine());
    }
    Cursor in(line);
    std::optional<Error> error;
    if (line.front() == '[') {
      error = parser.Section(in, line, start);
    } else if (line.front() == '"' || line.front() == '@') {
      error = parser.Value(in, start);
    } else {
      error = Error{"expected [KEY], \"name\"=... or @=..."};
    }
    if (error) return fail(start, error->message);
  }
  if (!header) return fail(1, "the file is empty");
  RegFile file;
  file.changes = std::move(parser.changes);
  return file;
}

}  // namespace vekreg
