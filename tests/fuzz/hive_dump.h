// hive_dump.h: everything the current hive holds, as vek-reg export lists it, read with
// vek-reg's own walk and checked against what the enumeration functions report.
#pragma once

#include <string>
#include <vector>

#include "reg_writer.h"

namespace vek::testing {

// HKEY_CURRENT_USER and every key below it, parents before their subkeys, subkeys in the
// order the hive enumerates them, each with its values.
std::vector<vekreg::DumpedKey> DumpHive();

bool SameValues(const std::vector<vekreg::DumpedValue>& a, const std::vector<vekreg::DumpedValue>& b);
bool SameKeys(const std::vector<vekreg::DumpedKey>& a, const std::vector<vekreg::DumpedKey>& b);

}  // namespace vek::testing
