// version_info.h: the version resource (VS_VERSION_INFO) of the program file.
//
// The resource is a tree of blocks. Each block is a length (of the block with its
// children), the length of its value, its type (0 binary, 1 text), a UTF-16 key, and then,
// each starting on a 32-bit boundary, its value and its children.
#pragma once

#include <windows.h>

#include "resource_bytes.h"

constexpr DWORD FixedFileInfoSignature = 0xFEEF04BD;
constexpr DWORD FixedFileInfoVersion = 0x00010000;  // version 1.0 of the fixed record
constexpr DWORD FixedFileInfoBytes = 13 * sizeof(DWORD);
constexpr DWORD FileFlagsMask = 0x3F;          // every defined file flag
constexpr DWORD FileOsWindows32 = 0x00040004;  // 32-bit Windows
constexpr DWORD FileTypeApplication = 1;

struct VersionString {
  const CHAR* Key = "";    // the name of the text
  const CHAR* Value = "";  // the text
};

struct VersionInfo {
  WORD FileVersion[4] = {};      // major, minor, build, revision
  WORD ProductVersion[4] = {};   // major, minor, build, revision
  DWORD FileFlags = 0;           // VS_FF_*
  DWORD FileOs = 0;              // VOS_*
  DWORD FileType = 0;            // VFT_*
  const CHAR* StringTable = "";  // language and code page in hexadecimal
  VersionString Strings[8] = {};
  WORD Language = 0;  // the one translation
  WORD CodePage = 0;
};

constexpr VersionInfo ProgramVersion = {
    .FileVersion = {2, 0, 0, 2},
    .ProductVersion = {1, 0, 0, 1},
    .FileFlags = 0,
    .FileOs = FileOsWindows32,
    .FileType = FileTypeApplication,
    .StringTable = "080904b0",  // English (United Kingdom), UTF-16
    .Strings =
        {
            {"CompanyName", "Torvelin"},
            {"FileDescription", "Vek"},
            {"FileVersion", "2.00 Build 2"},
            {"InternalName", "Vek"},
            {"LegalCopyright", "Copyright (C) Torvelin"},
            {"OriginalFilename", "Vek.exe"},
            {"ProductName", "Quillory"},
            {"ProductVersion", "1.00"},
        },
    .Language = 0x0809,
    .CodePage = 1200,
};

// Starts a block on a 32-bit boundary and returns where it starts; its length is filled in
// by EndVersionBlock.
constexpr DWORD BeginVersionBlock(ResourceBytes& Out, WORD ValueLength, WORD Type, const CHAR* Key) {
  AlignToDword(Out);
  const DWORD Start = Out.Size;
  PutWord(Out, 0);
  PutWord(Out, ValueLength);
  PutWord(Out, Type);
  PutWideText(Out, Key);
  AlignToDword(Out);
  return Start;
}

constexpr void EndVersionBlock(ResourceBytes& Out, DWORD Start) {
  PatchWord(Out, Start, (WORD)(Out.Size - Start));
}

constexpr ResourceBytes SerialiseVersionInfo(const VersionInfo& Info) {
  ResourceBytes Out;
  const DWORD Root = BeginVersionBlock(Out, FixedFileInfoBytes, 0, "VS_VERSION_INFO");
  PutDword(Out, FixedFileInfoSignature);
  PutDword(Out, FixedFileInfoVersion);
  PutDword(Out, (DWORD)Info.FileVersion[0] << 16 | Info.FileVersion[1]);
  PutDword(Out, (DWORD)Info.FileVersion[2] << 16 | Info.FileVersion[3]);
  PutDword(Out, (DWORD)Info.ProductVersion[0] << 16 | Info.ProductVersion[1]);
  PutDword(Out, (DWORD)Info.ProductVersion[2] << 16 | Info.ProductVersion[3]);
  PutDword(Out, FileFlagsMask);
  PutDword(Out, Info.FileFlags);
  PutDword(Out, Info.FileOs);
  PutDword(Out, Info.FileType);
  PutDword(Out, 0);  // no subtype
  PutDword(Out, 0);  // no file date
  PutDword(Out, 0);

  const DWORD StringInfo = BeginVersionBlock(Out, 0, 1, "StringFileInfo");
  const DWORD Table = BeginVersionBlock(Out, 0, 1, Info.StringTable);
  for (const VersionString& String : Info.Strings) {
    // The value length of a text counts its characters and the terminating zero.
    const DWORD Entry = BeginVersionBlock(Out, (WORD)(TextLength(String.Value) + 1), 1, String.Key);
    PutWideText(Out, String.Value);
    EndVersionBlock(Out, Entry);
  }
  EndVersionBlock(Out, Table);
  EndVersionBlock(Out, StringInfo);

  const DWORD VarInfo = BeginVersionBlock(Out, 0, 1, "VarFileInfo");
  const DWORD Translation = BeginVersionBlock(Out, sizeof(DWORD), 0, "Translation");
  PutWord(Out, Info.Language);
  PutWord(Out, Info.CodePage);
  EndVersionBlock(Out, Translation);
  EndVersionBlock(Out, VarInfo);

  EndVersionBlock(Out, Root);
  return Out;
}
