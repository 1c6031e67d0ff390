// report.h: vekctl status and plan: what vek does at a time or on coming days, and why,
// told from runs of the program's own functions (dry_run.h).
#pragma once

#include <cstdint>

namespace vekctl {

// Prints what a start of vek at `at` would do, gate by gate. 0 when a popup would show,
// 1 when it would not.
int PrintStatus(std::uint64_t at);
// Prints what the first start of each of `days` days from the UTC date of `from` shows.
void PrintPlan(std::uint64_t from, int days);

}  // namespace vekctl
