// dialog_template.h: reading a dialog template from untrusted bytes.
//
// Both layouts are read: the extended one (DLGTEMPLATEEX: version 1, signature 0xFFFF) and
// the plain DLGTEMPLATE. Only the header is read: the dialog's own window is all the layer
// makes, so the items that follow it are not looked at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vek::user {

struct DialogTemplate {
  bool extended = false;  // DLGTEMPLATEEX rather than DLGTEMPLATE
  DWORD help_id = 0;      // extended only
  DWORD ex_style = 0;     // WS_EX_*
  DWORD style = 0;        // WS_* | DS_*
  WORD items = 0;         // controls that follow the header
  SHORT x = 0;            // dialog units
  SHORT y = 0;
  SHORT cx = 0;
  SHORT cy = 0;
  bool has_menu = false;    // a menu is named
  bool has_class = false;   // a window class other than the dialog class is named
  std::u16string title;     // the caption
  bool has_font = false;    // DS_SETFONT: the font fields below were present
  WORD point_size = 0;      // points
  WORD weight = 0;          // extended only
  BYTE italic = 0;          // extended only
  BYTE charset = 0;         // extended only
  std::u16string typeface;  // the font's name
};

// The template in `bytes`, or nothing when it is cut short or malformed.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> bytes);

}  // namespace vek::user
