// reg_writer.cpp: the version 5 .reg writer. Each line is built as the hive's 8-bit text and
// converted to UTF-16LE as it is written; text data in hex(1), hex(2) and hex(7) is written as
// UTF-16LE bytes, as readers of that version expect.
#include "reg_writer.h"

#include <windows.h>

#include <cstdio>
#include <functional>

#include "text16.h"

namespace vekreg {
namespace {

// Hex data lines are wrapped before this column, as the platform's editor wraps them.
constexpr std::size_t kWrapColumn = 76;

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Data that a quoted string gives back exactly: text, one NUL at the end, no line break.
bool IsPlainString(std::uint32_t type, std::span<const std::uint8_t> data) {
  if (type != REG_SZ || data.empty() || data.back() != 0) return false;
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    const std::uint8_t c = data[i];
    if (c == 0 || c == '\r' || c == '\n') return false;
  }
  return true;
}

// The text of a value line goes on to the file in pieces of about this many bytes, so that
// a large value is never held as one line of text.
constexpr std::size_t kPieceBytes = 64 << 10;

// Hex bytes, wrapped as the editor wraps them; `column` is where the line stands when they
// start. `spill` takes the text so far whenever it grows past kPieceBytes.
void AppendHex(std::string& out, std::size_t column, std::span<const std::uint8_t> data,
               const std::function<void(std::string&)>& spill) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    out += byte;
    column += 2;
    if (i + 1 == data.size()) break;
    out += ',';
    if (++column >= kWrapColumn) {
      out += "\\\r\n  ";
      column = 2;
      if (out.size() >= kPieceBytes) spill(out);
    }
  }
}

// One value line (with its continuation lines) into `out`.
void AppendValue(std::string& out, std::string_view name, std::uint32_t type,
                 std::span<const std::uint8_t> data, const std::function<void(std::string&)>& spill) {
  const std::size_t line_start = out.size();
  out += name.empty() ? "@" : Quoted(name);
  out += '=';
  if (IsPlainString(type, data)) {
    out += Quoted(std::string_view(reinterpret_cast<const char*>(data.data()), data.size() - 1));
  } else if (type == REG_DWORD && data.size() == 4) {
    char text[16];
    std::snprintf(text, sizeof text, "dword:%02x%02x%02x%02x", data[3], data[2], data[1], data[0]);
    out += text;
  } else if (type == REG_BINARY) {
    out += "hex:";
    AppendHex(out, out.size() - line_start, data, spill);
  } else {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
    out += prefix;
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    if (text) {
      AppendHex(out, out.size() - line_start,
                ToUtf16(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())), spill);
    } else {
      AppendHex(out, out.size() - line_start, data, spill);
    }
  }
  out += "\r\n";
}

// The buffer is handed over once it holds this many bytes.
constexpr std::size_t kFlushBytes = 256 << 10;

}  // namespace

RegWriter::RegWriter(Sink sink) : sink_(std::move(sink)) {
  buffer_ = {0xFF, 0xFE};
  Append("Windows Registry Editor Version 5.00\r\n\r\n");
}

bool RegWriter::Append(std::string_view text) {
  const std::vector<std::uint8_t> units = ToUtf16(text);
  buffer_.insert(buffer_.end(), units.begin(), units.end());
  if (buffer_.size() >= kFlushBytes && !failed_) {
    failed_ = !sink_(buffer_);
    buffer_.clear();
  }
  return !failed_;
}

bool RegWriter::Key(std::string_view path) {
  std::string line = first_ ? "" : "\r\n";
  first_ = false;
  line += "[";
  line += path;
  line += "]\r\n";
  return Append(line);
}

bool RegWriter::Value(std::string_view name, std::uint32_t type, std::span<const std::uint8_t> data) {
  std::string line;
  AppendValue(line, name, type, data, [this](std::string& text) {
    Append(text);
    text.clear();
  });
  return Append(line);
}

bool RegWriter::Finish() {
  if (!first_) Append("\r\n");
  if (!failed_ && !buffer_.empty()) failed_ = !sink_(buffer_);
  buffer_.clear();
  return !failed_;
}

std::vector<std::uint8_t> WriteRegFile(const std::vector<DumpedKey>& keys) {
  std::vector<std::uint8_t> bytes;
  RegWriter writer([&bytes](std::span<const std::uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return true;
  });
  for (const DumpedKey& key : keys) {
    writer.Key(key.path);
    for (const DumpedValue& value : key.values) writer.Value(value.name, value.type, value.data);
  }
  writer.Finish();
  return bytes;
}

}  // namespace vekreg
