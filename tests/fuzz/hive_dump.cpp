// hive_dump.cpp: reading the whole hive back with vek-reg's walk, checked as it goes.
#include "hive_dump.h"

#include <windows.h>

#include "check.h"
#include "hive_tree.h"

namespace vek::testing {
namespace {

// DumpHive walks the hive into a list of keys, then opens the listed keys again and enumerates
// their values, so the sizes the walk recorded are checked by a second reading; a mismatch aborts
// through Require. SameKeys compares two such lists, with SameValues for the values under each
// key.
constexpr const char* kRoot = "HKEY_CURRENT_USER";

// Every value of every key listed the size it reads into.
void RequireSizesAsListed(const std::vector<vekreg::DumpedKey>& keys) {
  for (const vekreg::DumpedKey& key : keys) {
    // Drops the root's 17 characters and the backslash: HKEY_CURRENT_USER\Software opens as
    // Software. The root alone has no backslash to skip.
    const std::string path = key.path == kRoot ? "" : key.path.substr(std::string(kRoot).size() + 1);
    HKEY handle = nullptr;
    Require(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS,
            "a walked key opens");
    const vekreg::OpenKey open(handle);
    for (DWORD index = 0; index < key.values.size(); ++index) {
      // Room for the longest value name, 16383 characters, and its terminator; the call overwrites
      // name_size, so it is set anew for each value.
      std::string name(16384, '\0');
      DWORD name_size = static_cast<DWORD>(name.size());
      DWORD data_size = 0;
      Require(RegEnumValueA(open.get(), index, name.data(), &name_size, nullptr, nullptr, nullptr,
                            &data_size) == ERROR_SUCCESS,
              "values enumerate");
      Require(data_size == key.values[index].data.size(), "a value keeps its size");
    }
  }
}

}  // namespace

std::vector<vekreg::DumpedKey> DumpHive() {
  std::vector<vekreg::DumpedKey> keys;
  const LSTATUS walked = vekreg::Walk("", true, &keys);
  // A hive not yet written holds nothing, HKEY_CURRENT_USER included.
  if (walked == ERROR_FILE_NOT_FOUND && keys.empty()) return {{kRoot, {}}};
  // Not found after some keys were listed also aborts here, so a partial dump is never returned.
  Require(walked == ERROR_SUCCESS, "the hive walks");
  RequireSizesAsListed(keys);
  return keys;
}

// Compares by position: the same values in another order, or names differing only in case, are
// unequal.
bool SameValues(const std::vector<vekreg::DumpedValue>& a, const std::vector<vekreg::DumpedValue>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].data != b[i].data) return false;
  }
  return true;
}

bool SameKeys(const std::vector<vekreg::DumpedKey>& a, const std::vector<vekreg::DumpedKey>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].path != b[i].path || !SameValues(a[i].values, b[i].values)) return false;
  }
  return true;
}

}  // namespace vek::testing
