// popup_template.h: dialog template 101, the popup, in the extended template format.
//
// A borderless, captionless popup with no controls. Its size in dialog units and the
// centring last only until the popup sizes itself to the picture and centres itself.
#pragma once

#include <windows.h>

#include "resource_bytes.h"

// The fields of an extended dialog template without items, in their order.
struct DialogTemplateEx {
  WORD DialogVersion = 1;   // dlgVer: version 1 of the extended format
  WORD Signature = 0xFFFF;  // marks the extended format
  DWORD HelpId = 0;         // no help context
  DWORD ExStyle = 0;        // WS_EX_*
  DWORD Style = 0;          // WS_* and DS_*
  WORD ItemCount = 0;       // cDlgItems
  SHORT X = 0;              // position and size in dialog units
  SHORT Y = 0;
  SHORT Width = 0;
  SHORT Height = 0;
  WORD Menu = 0;         // 0: no menu
  WORD WindowClass = 0;  // 0: the standard dialog class
  WORD Title = 0;        // 0: an empty title
  WORD PointSize = 0;    // the font, present because of DS_SETFONT
  WORD Weight = 0;
  BYTE Italic = 0;
  BYTE Charset = 0;
  const CHAR* Typeface = "";  // written as UTF-16 with its terminating zero
};

constexpr WORD FontWeightDontCare = 0;  // FW_DONTCARE
constexpr BYTE DefaultCharset = 1;      // DEFAULT_CHARSET

constexpr DialogTemplateEx PopupTemplate = {
    .ExStyle = WS_EX_TOOLWINDOW,  // no taskbar button, not in the Alt+Tab list
    .Style = WS_POPUP | DS_CENTER | DS_SETFOREGROUND | DS_SETFONT,
    .Width = 152,
    .Height = 218,
    .PointSize = 8,
    .Weight = FontWeightDontCare,
    .Charset = DefaultCharset,
    .Typeface = "MS Sans Serif",
};

constexpr ResourceBytes SerialiseDialogTemplate(const DialogTemplateEx& Template) {
  ResourceBytes Out;
  PutWord(Out, Template.DialogVersion);
  PutWord(Out, Template.Signature);
  PutDword(Out, Template.HelpId);
  PutDword(Out, Template.ExStyle);
  PutDword(Out, Template.Style);
  PutWord(Out, Template.ItemCount);
  PutWord(Out, (WORD)Template.X);
  PutWord(Out, (WORD)Template.Y);
  PutWord(Out, (WORD)Template.Width);
  PutWord(Out, (WORD)Template.Height);
  PutWord(Out, Template.Menu);
  PutWord(Out, Template.WindowClass);
  PutWord(Out, Template.Title);
  PutWord(Out, Template.PointSize);
  PutWord(Out, Template.Weight);
  PutByte(Out, Template.Italic);
  PutByte(Out, Template.Charset);
  PutWideText(Out, Template.Typeface);
  return Out;
}
