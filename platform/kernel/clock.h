// clock.h: holding the system clock at a chosen instant, for tools that ask what the
// program would do at another time (vekctl status and plan) and for tests.
#pragma once

#include <cstdint>

namespace vek::kernel {

// From now on GetSystemTime reports this instant (a FILETIME count, 100-nanosecond units
// since 1 January 1601 UTC; a count of 2^63 or more as the last valid one) instead of
// reading the real clock.
void SetClock(std::uint64_t count);
// GetSystemTime reads the real clock again.
void UseRealClock();

}  // namespace vek::kernel
