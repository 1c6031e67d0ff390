// reg_import_target.cpp: a .reg file read and imported into a fresh hive, in one
// transaction, as vek-reg import does. A file that fails anywhere leaves the hive empty; one
// that imports is exported again, and the export reads back to what the hive holds.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "check.h"
#include "hive_dump.h"
#include "reg_file.h"
#include "registry/testing.h"
#include "registry/transaction.h"

using vek::fuzz::Require;

namespace {

// One change, as vek-reg applies it: keys are made or removed from the root; values go to
// the key named last; removing what is not there is no error.
bool Apply(const vekreg::RegChange& change, HKEY* current) {
  using Kind = vekreg::RegChange::Kind;
  switch (change.kind) {
    case Kind::kCreateKey:
      if (*current) RegCloseKey(*current);
      *current = nullptr;
      return RegCreateKeyExA(HKEY_CURRENT_USER, change.key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             current, nullptr) == ERROR_SUCCESS;
    case Kind::kDeleteKey: {
      if (*current) RegCloseKey(*current);
      *current = nullptr;
      const LSTATUS rc = RegDeleteTreeA(HKEY_CURRENT_USER, change.key.c_str());
      return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    case Kind::kSetValue:
      return *current && RegSetValueExA(*current, change.name.c_str(), 0, change.type, change.data.data(),
                                        static_cast<DWORD>(change.data.size())) == ERROR_SUCCESS;
    case Kind::kDeleteValue: {
      if (!*current) return false;
      const LSTATUS rc = RegDeleteValueA(*current, change.name.c_str());
      return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
  }
  return false;
}

// The keys and values a file that sets values under keys describes, in its order.
std::vector<vekreg::DumpedKey> Described(const vekreg::RegFile& file) {
  std::vector<vekreg::DumpedKey> keys;
  for (const vekreg::RegChange& change : file.changes) {
    if (change.kind == vekreg::RegChange::Kind::kCreateKey) {
      keys.push_back({change.key.empty() ? "HKEY_CURRENT_USER" : "HKEY_CURRENT_USER\\" + change.key, {}});
    } else {
      Require(change.kind == vekreg::RegChange::Kind::kSetValue && !keys.empty(), "an export only sets values");
      keys.back().values.push_back({change.name, change.type, change.data});
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vekreg::RegFile file = vekreg::ParseRegFile({data, size});
  if (file.errorLine != 0) return 0;

  vek::testing::TempHive hive;
  bool imported = true;
  {
    vek::registry::Transaction transaction;
    HKEY current = nullptr;
    for (const vekreg::RegChange& change : file.changes) {
      if (!(imported = Apply(change, &current))) break;
    }
    if (current) RegCloseKey(current);
    if (imported) imported = transaction.Commit() == ERROR_SUCCESS;
  }
  Require(vek::testing::LiveKeys() == 0, "every key closed");
  const std::vector<vekreg::DumpedKey> held = vek::fuzz::DumpHive();
  if (!imported) {
    Require(held.size() == 1 && held[0].values.empty(), "a failed import changes nothing");
    return 0;
  }

  const std::vector<std::uint8_t> exported = vekreg::WriteRegFile(held);
  const vekreg::RegFile again = vekreg::ParseRegFile(exported);
  Require(again.errorLine == 0, "an export reads back");
  Require(vek::fuzz::SameKeys(Described(again), held), "an export reads back to what the hive holds");
  return 0;
}
