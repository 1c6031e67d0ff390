// reg_import_target.cpp: a .reg file read and imported into a fresh hive with vek-reg's
// import step, one transaction. A file that fails anywhere leaves the hive empty; one that
// imports is exported again, and the export reads back to what the hive holds.
#include <cstdint>

#include "check.h"
#include "hive_dump.h"
#include "hive_tree.h"
#include "reg_file.h"
#include "registry/testing.h"

using vek::fuzz::Require;

namespace {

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
  const bool imported = vekreg::Import(file.changes).ok();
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
