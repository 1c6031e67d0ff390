// resource_bytes.h: the little-endian byte writer that turns the program's resource
// declarations into the formats the platform reads, at compile time.
#pragma once

#include <windows.h>

// Bytes being written: room for the largest resource the program has, and the count used.
struct ResourceBytes {
  BYTE Bytes[4096] = {};  // the serialised resource
  DWORD Size = 0;         // bytes written so far
};

constexpr void PutByte(ResourceBytes& Out, BYTE Value) { Out.Bytes[Out.Size++] = Value; }

constexpr void PutWord(ResourceBytes& Out, WORD Value) {
  PutByte(Out, (BYTE)(Value & 0xFF));
  PutByte(Out, (BYTE)(Value >> 8));
}

constexpr void PutDword(ResourceBytes& Out, DWORD Value) {
  PutWord(Out, (WORD)(Value & 0xFFFF));
  PutWord(Out, (WORD)(Value >> 16));
}

// Overwrites the word at Offset (a length filled in once what it measures is written).
constexpr void PatchWord(ResourceBytes& Out, DWORD Offset, WORD Value) {
  Out.Bytes[Offset] = (BYTE)(Value & 0xFF);
  Out.Bytes[Offset + 1] = (BYTE)(Value >> 8);
}

// The characters of Text and a terminating zero, as UTF-16 (the program's texts are ASCII).
constexpr void PutWideText(ResourceBytes& Out, const CHAR* Text) {
  for (; *Text != 0; ++Text) PutWord(Out, (WORD)(BYTE)*Text);
  PutWord(Out, 0);
}

// Characters in Text, without the terminating zero.
constexpr DWORD TextLength(const CHAR* Text) {
  DWORD Length = 0;
  while (Text[Length] != 0) ++Length;
  return Length;
}

// Zero bytes up to the next 32-bit boundary.
constexpr void AlignToDword(ResourceBytes& Out) {
  while (Out.Size % 4 != 0) PutByte(Out, 0);
}

constexpr void PutBytes(ResourceBytes& Out, const ResourceBytes& Data) {
  for (DWORD Index = 0; Index < Data.Size; ++Index) PutByte(Out, Data.Bytes[Index]);
}
