// handles.cpp: the process-wide source of handle values.
#include "kernel/handles.h"

#include <atomic>

namespace vek {

std::uintptr_t NextHandleValue() {
  // Multiples of 4 from 0x1000 on: never null, never near the predefined registry roots
  // (which sit at 0x80000000 and above), never reused.
  static std::atomic<std::uintptr_t> next{0x1000};
  return next.fetch_add(4, std::memory_order_relaxed);
}

}  // namespace vek
