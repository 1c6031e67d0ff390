// journal.h: a record of the platform calls the popup makes, in order.
//
// The popup tests link with the linker's --wrap for each function that journal.cpp wraps
// (listed in CMakeLists.txt), so every call of one (from the program or from the layer)
// lands in a wrapper that makes the call and then notes it with its result. Handles and
// numbers are kept as plain integers.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vek::testing {

struct Call {
  std::string function;                   // "DeleteObject", "SelectPalette", ...
  std::vector<std::uintptr_t> arguments;  // as passed; pointers to records as 0
  std::uintptr_t result = 0;              // as returned (0 for void)

  bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Call& call);

// The calls noted so far; safe from any thread.
std::vector<Call> Journal();
std::size_t JournalSize();
void ClearJournal();

// Waits (up to a generous limit, never as a measure) until `done` holds for the journal;
// false when it never did.
bool WaitForJournal(const std::function<bool(const std::vector<Call>&)>& done);

}  // namespace vek::testing
