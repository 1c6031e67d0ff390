// dialog_template.cpp: the bounded reader of dialog templates.
#include "user/dialog_template.h"

#include "kernel/byte_reader.h"

namespace vek::user {
namespace {

// A NUL-terminated UTF-16 string; the reader fails when the NUL is missing.
std::u16string ReadString(ByteReader& in) {
  std::u16string text;
  for (;;) {
    const char16_t c = in.U16();
    if (!in.ok() || c == 0) return text;
    text.push_back(c);
  }
}

// A name or a number (menu, window class): 0x0000 for none, 0xFFFF and a number, or a
// string. True when something is named.
bool ReadNameOrNumber(ByteReader& in) {
  const WORD first = in.U16();
  if (first == 0x0000) return false;
  if (first == 0xFFFF) {
    in.U16();
    return true;
  }
  ReadString(in);
  return true;
}

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  DialogTemplate t;
  const WORD version = in.U16();
  const WORD signature = in.U16();
  t.extended = version == 1 && signature == 0xFFFF;
  if (t.extended) {
    t.help_id = in.U32();
    t.ex_style = in.U32();
    t.style = in.U32();
  } else {
    t.style = DWORD{version} | (DWORD{signature} << 16);
    t.ex_style = in.U32();
  }
  t.items = in.U16();
  t.x = static_cast<SHORT>(in.U16());
  t.y = static_cast<SHORT>(in.U16());
  t.cx = static_cast<SHORT>(in.U16());
  t.cy = static_cast<SHORT>(in.U16());
  t.has_menu = ReadNameOrNumber(in);
  t.has_class = ReadNameOrNumber(in);
  t.title = ReadString(in);
  if (t.style & DS_SETFONT) {
    t.has_font = true;
    t.point_size = in.U16();
    if (t.extended) {
      t.weight = in.U16();
      t.italic = in.U8();
      t.charset = in.U8();
    }
    t.typeface = ReadString(in);
  }
  if (!in.ok()) return std::nullopt;
  return t;
}

}  // namespace vek::user
