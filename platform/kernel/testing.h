// testing.h: the kernel's hooks for tests.
#pragma once

#include "kernel/clock.h"

namespace vek::testing {

// The clock held at an instant, and the real clock again (kernel/clock.h).
using kernel::SetClock;
using kernel::UseRealClock;

}  // namespace vek::testing
