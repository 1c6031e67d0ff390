// reg_writer.cpp: the version 5 .reg writer. The text is built as the hive's 8-bit text and
// converted to UTF-16LE at the end; text data in hex(1), hex(2) and hex(7) is written as
// UTF-16LE bytes, as readers of that version expect.
#include "reg_writer.h"

#include <cstdio>

#include "text16.h"

namespace vekreg {
namespace {

constexpr std::uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4,
                        kRegMultiSz = 7;
// Hex data lines are wrapped before this column, as the platform's editor wraps them.
constexpr std::size_t kWrapColumn = 76;

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Data that a quoted string gives back exactly: text, one NUL at the end, no line break.
bool IsPlainString(const DumpedValue& value) {
  if (value.type != kRegSz || value.data.empty() || value.data.back() != 0) return false;
  for (std::size_t i = 0; i + 1 < value.data.size(); ++i) {
    const std::uint8_t c = value.data[i];
    if (c == 0 || c == '\r' || c == '\n') return false;
  }
  return true;
}

void AppendHex(std::string& out, std::size_t lineStart, const std::vector<std::uint8_t>& data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    out += byte;
    if (i + 1 == data.size()) break;
    out += ',';
    if (out.size() - lineStart >= kWrapColumn) {
      out += "\\\r\n  ";
      lineStart = out.size() - 2;
    }
  }
}

void AppendValue(std::string& out, const DumpedValue& value) {
  const std::size_t lineStart = out.size();
  out += value.name.empty() ? "@" : Quoted(value.name);
  out += '=';
  if (IsPlainString(value)) {
    out += Quoted(std::string(value.data.begin(), value.data.end() - 1));
  } else if (value.type == kRegDword && value.data.size() == 4) {
    char text[16];
    std::snprintf(text, sizeof text, "dword:%02x%02x%02x%02x", value.data[3], value.data[2],
                  value.data[1], value.data[0]);
    out += text;
  } else if (value.type == kRegBinary) {
    out += "hex:";
    AppendHex(out, lineStart, value.data);
  } else {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    out += prefix;
    const bool text =
        value.type == kRegSz || value.type == kRegExpandSz || value.type == kRegMultiSz;
    AppendHex(out, lineStart,
              text ? ToUtf16(std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                              value.data.size()))
                   : value.data);
  }
  out += "\r\n";
}

}  // namespace

std::vector<std::uint8_t> WriteRegFile(const std::vector<DumpedKey>& keys) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  for (const DumpedKey& key : keys) {
    text += "[" + key.path + "]\r\n";
    for (const DumpedValue& value : key.values) AppendValue(text, value);
    text += "\r\n";
  }
  std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
  const std::vector<std::uint8_t> units = ToUtf16(text);
  bytes.insert(bytes.end(), units.begin(), units.end());
  return bytes;
}

}  // namespace vekreg
