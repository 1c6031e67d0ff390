// hive_dump.cpp: reading the whole hive back through the enumeration functions.
#include "hive_dump.h"

#include <windows.h>

#include "check.h"

namespace vek::fuzz {
namespace {

std::vector<vekreg::DumpedValue> Values(HKEY key) {
  std::vector<vekreg::DumpedValue> values;
  for (DWORD index = 0;; ++index) {
    std::string name(16384, '\0');
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD data_size = 0;
    const LSTATUS sized = RegEnumValueA(key, index, name.data(), &name_size, nullptr, &type, nullptr, &data_size);
    if (sized == ERROR_NO_MORE_ITEMS) break;
    // A hive not yet written holds nothing, HKEY_CURRENT_USER included.
    if (sized == ERROR_FILE_NOT_FOUND && key == HKEY_CURRENT_USER && index == 0) break;
    Require(sized == ERROR_SUCCESS, "values enumerate");
    std::vector<std::uint8_t> data(data_size);
    name_size = static_cast<DWORD>(name.size());
    Require(RegEnumValueA(key, index, name.data(), &name_size, nullptr, &type, data.data(), &data_size) ==
                ERROR_SUCCESS,
            "a value reads into the size it gave");
    Require(data_size == data.size(), "a value keeps its size");
    name.resize(name_size);
    values.push_back({name, type, data});
  }
  return values;
}

void Walk(HKEY key, const std::string& full, std::vector<vekreg::DumpedKey>* out) {
  out->push_back({full, Values(key)});
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD size = sizeof name;
    const LSTATUS listed = RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (listed == ERROR_NO_MORE_ITEMS) break;
    if (listed == ERROR_FILE_NOT_FOUND && key == HKEY_CURRENT_USER && index == 0) break;
    Require(listed == ERROR_SUCCESS, "subkeys enumerate");
    HKEY sub = nullptr;
    Require(RegOpenKeyExA(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS, "an enumerated subkey opens");
    Walk(sub, full + "\\" + std::string(name, size), out);
    RegCloseKey(sub);
  }
}

}  // namespace

std::vector<vekreg::DumpedKey> DumpHive() {
  std::vector<vekreg::DumpedKey> keys;
  Walk(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", &keys);
  return keys;
}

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

}  // namespace vek::fuzz
