// settings_store.h: vek's settings as vekctl reads and writes them, through the layer's
// Reg* functions, the same registry code that vek and vek-reg use. Every change is one
// transaction and touches only the values it names.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vekctl {

// The key names, below HKEY_CURRENT_USER.
std::string ProductKey();  // Software\Torvelin\Quillory
std::string ProgramKey();  // ...\Vek
std::string EntryKey(long long number);

// A value's type and bytes as stored.
struct StoredValue {
  DWORD type = REG_NONE;    // REG_DWORD, REG_SZ, ...
  std::vector<BYTE> bytes;  // as stored
};

// The value `name` of the key `key` (below HKEY_CURRENT_USER), or nothing when the key or
// the value is missing. Throws Failure when the hive cannot be read.
std::optional<StoredValue> ReadValue(const std::string& key, const std::string& name);
// A REG_DWORD value of 4 bytes; nothing when missing; Failure when stored otherwise.
std::optional<DWORD> ReadDword(const std::string& key, const std::string& name);
// A string value as vek reads it: the bytes up to the first NUL.
std::optional<std::string> ReadText(const std::string& key, const std::string& name);

// One entry as stored.
struct Entry {
  long long number = 0;                // its subkey's name
  std::optional<std::string> picture;  // Picture, when present
  std::optional<std::string> sound;    // Sound, when present
};
// Entries 0 to NoDays - 1, whether their subkeys exist or not.
std::vector<Entry> ReadEntries();

// The switch: State, REG_DWORD.
void WriteSwitch(DWORD state);
// Deletes the day stamp Day; nothing to do when there is none.
void DeleteStamp();
// The start date: Low and High of LastDate.
void WriteStartDate(std::uint64_t count);
// Appends entries numbered from NoDays on and raises NoDays; returns the first number.
// The paths are stored as given.
DWORD AppendEntries(const std::vector<std::pair<std::string, std::string>>& entries);
// Removes entry `number` (0 to NoDays - 1): the later entries move down one place, so the
// days stay without a gap, and NoDays goes down by one.
void RemoveEntry(DWORD number);

}  // namespace vekctl
