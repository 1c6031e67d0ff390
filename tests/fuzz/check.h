// check.h: what a fuzz target does when a property of the reader does not hold: it says
// which, and aborts, so that libFuzzer (or the replay) reports the input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vek::testing {

inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: property does not hold: %s\n", property);
  std::abort();
}

}  // namespace vek::testing
