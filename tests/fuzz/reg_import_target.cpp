// reg_import_target.cpp: a .reg file imported into a fresh hive with vek-reg's import step,
// one transaction written as the file is read. A file that fails anywhere, also in a line
// after changes already written, leaves the hive empty; one that imports is exported
// again, and the export reads back to what the hive holds.
#include <algorithm>
#include <cstdint>
#include <span>

#include "check.h"
#include "hive_dump.h"
#include "hive_tree.h"
#include "reg_file.h"
#include "registry/testing.h"

namespace vek::testing {
namespace {

// The keys and values a file that sets values under keys describes, in its order.
std::vector<vekreg::DumpedKey> Described(const vekreg::RegFile& file) {
  std::vector<vekreg::DumpedKey> keys;
  for (const vekreg::RegChange& change : file.changes) {
    if (change.kind == vekreg::RegChange::Kind::kCreateKey) {
      keys.push_back({change.key.empty() ? "HKEY_CURRENT_USER" : "HKEY_CURRENT_USER\\" + change.key, {}});
    } else {
      Require(change.kind == vekreg::RegChange::Kind::kSetValue && !keys.empty(),
              "an export only sets values");
      keys.back().values.push_back({change.name, change.type, change.data});
    }
  }
  return keys;
}

}  // namespace
}  // namespace vek::testing

using vek::testing::Described;
using vek::testing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vek::testing::TempHive hive;
  std::span<const std::uint8_t> rest(data, size);
  vekreg::RegReader reader([&rest](std::span<std::uint8_t> buffer) {
    // A few bytes at a time, so that lines and UTF-16 units are cut across reads.
    const std::size_t count = std::min<std::size_t>({buffer.size(), rest.size(), 7});
    std::copy_n(rest.begin(), count, buffer.begin());
    rest = rest.subspan(count);
    return static_cast<std::ptrdiff_t>(count);
  });
  const vekreg::ImportResult result = vekreg::Import(reader);
  const bool imported = result.ok();
  Require(imported || result.line > 0 || result.status != ERROR_SUCCESS, "a failure says where");
  Require(vek::testing::LiveKeys() == 0, "every key closed");
  const std::vector<vekreg::DumpedKey> held = vek::testing::DumpHive();
  if (!imported) {
    Require(held.size() == 1 && held[0].values.empty(), "a failed import changes nothing");
    return 0;
  }

  const std::vector<std::uint8_t> exported = vekreg::WriteRegFile(held);
  const vekreg::RegFile again = vekreg::ParseRegFile(exported);
  Require(again.error_line == 0, "an export reads back");
  Require(vek::testing::SameKeys(Described(again), held), "an export reads back to what the hive holds");
  return 0;
}
