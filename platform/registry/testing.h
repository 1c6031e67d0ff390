// testing.h: the registry's hooks for tests: a temporary hive per test, the live key
// count, quick set-up and read-back of values, and the journal of Reg* calls.
//
// The journal records every Reg* call of the process while it is on, in order, as one
// RegistryCall each. A test of the program compares it with a table:
//
//   const std::vector<RegistryCall> expected = {
//       {"RegOpenKeyExA", "", "Software\\Torvelin\\Quillory", KEY_QUERY_VALUE, ERROR_SUCCESS},
//       {"RegQueryValueExA", "Software\\Torvelin\\Quillory", "State", 0, ERROR_SUCCESS},
//       {"RegCloseKey", "Software\\Torvelin\\Quillory", "", 0, ERROR_SUCCESS},
//       {"RegOpenKeyExA", "Software\\Torvelin\\Quillory", "Vek", KEY_ALL_ACCESS, ERROR_SUCCESS},
//       ...
//   };
//   StartRegistryJournal();
//   ... run the program ...
//   EXPECT_EQ(StopRegistryJournal(), expected);
//
// `key` is the key that the call works on, as the path below HKEY_CURRENT_USER spelled the
// way the callers opened it ("" is HKEY_CURRENT_USER itself): for an open, the parent; for
// a query, a write or a close, the key of the handle. The set-up helpers below do not
// appear in the journal.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace vek::testing {

// One Reg* call.
struct RegistryCall {
  std::string function;  // "RegOpenKeyExA", "RegQueryValueExA", "RegSetValueExA", ...
  std::string key;       // the key worked on; "<invalid>" for a handle that is not live,
                         // "<root>" for a predefined root other than HKEY_CURRENT_USER
  std::string name;      // the subkey opened or created, the value read, written or
                         // deleted, the index enumerated; "" for a close
  DWORD access = 0;      // the rights an open or create asked for; 0 for other calls
  LONG result = 0;       // what the call returned

  bool operator==(const RegistryCall&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RegistryCall& call);

// Clears the journal and starts recording.
void StartRegistryJournal();
// Stops recording and hands over what was recorded.
std::vector<RegistryCall> StopRegistryJournal();

// Points the registry at `path` (which need not exist: a missing hive), or back at the
// hive of the environment. Keys opened before belong to the old hive and fail with
// ERROR_INVALID_HANDLE from then on; they still count as live until closed.
void UseHive(const std::string& path);
void UseDefaultHive();

// The number of open key handles (HKEY_CURRENT_USER not counted).
std::size_t LiveKeys();

// A hive file in a fresh temporary folder, used by the registry while the object lives.
// The file does not exist until something writes (a missing hive). Its commits are not
// synced to the disk (a crash may lose it); a hive named by UseHive() is synced. The destructor removes
// the folder and points the registry back at the hive of the environment.
class TempHive {
 public:
  TempHive();
  ~TempHive();
  TempHive(const TempHive&) = delete;
  TempHive& operator=(const TempHive&) = delete;

  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;  // the temporary folder
  std::string path_;    // the hive file inside it
};

// Watches SQLite's own allocations while it lives: the largest one asked for, and, when
// `fail_from` is not 0, the failure of the fail_from-th allocation from now (1: the next) and
// of every one after it. The registry's connection is closed when the first one is made,
// so that SQLite takes the watching allocator: keys opened before fail from then on.
// Only one may be alive at a time.
class SqliteAllocations {
 public:
  explicit SqliteAllocations(std::uint64_t fail_from = 0);
  ~SqliteAllocations();
  SqliteAllocations(const SqliteAllocations&) = delete;
  SqliteAllocations& operator=(const SqliteAllocations&) = delete;

  // The largest allocation asked for since the object was made, in bytes.
  std::size_t Largest() const;
};

// Stores a value under HKEY_CURRENT_USER\`key`, making the key (and the hive) as needed.
LONG SetValue(const std::string& key, const std::string& name, DWORD type, std::span<const BYTE> data);
LONG SetDword(const std::string& key, const std::string& name, DWORD value);
// Stores `text` with its NUL as REG_SZ.
LONG SetString(const std::string& key, const std::string& name, const std::string& text);
// Makes the key (and the hive) as needed.
LONG MakeKey(const std::string& key);
// The stored bytes (and type), or nothing when the key or value is missing.
std::optional<std::vector<BYTE>> GetValue(const std::string& key, const std::string& name,
                                          DWORD* type = nullptr);

}  // namespace vek::testing
