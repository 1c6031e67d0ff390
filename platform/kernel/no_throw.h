// no_throw.h: the wall between the layer's C++ inside and its Win32 entry points.
//
// Inside, the layer uses the standard containers, which report running out of memory with
// an exception; a Win32 caller knows nothing of exceptions and expects the function's
// documented failure instead. Every entry point that can allocate runs its body through
// NoThrow, which turns any exception into that failure. A body that changes state in
// several steps must make each step whole before the next (allocate first, then commit),
// so that a failure leaves its objects as they were.
#pragma once

#include <utility>

namespace vek {

template <class R, class F>
R NoThrow(R failure, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return failure;
  }
}

// For entry points without a result.
template <class F>
void NoThrow(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace vek
