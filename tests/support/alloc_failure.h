// alloc_failure.h: allocations that fail on purpose, so that a test can see what the layer
// does when memory runs out without lowering the process's limits.
//
//   vek::testing::FailingAllocations failing(vek::testing::FailLarger{1 << 20});  // or FailFrom{n}
//   EXPECT_EQ(LoadImageA(...), nullptr);                                // sees std::bad_alloc
//   // failing's destructor lets allocations succeed again
//
// Linking the static library vek_test_alloc_failure replaces the global operator new and
// operator delete of the test executable; while nothing is armed they are malloc and free.
// Only operator new fails (std::bad_alloc, or nullptr for the nothrow forms); malloc itself
// is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

namespace vek::testing {

struct FailLarger {  // every allocation of more than `bytes` fails
  std::size_t bytes = 0;
};
struct FailFrom {  // the nth allocation from now (1 is the next one) and all after it fail
  std::uint64_t nth = 1;
};

// Arms a failure for its lifetime, on every thread. Only one may be alive at a time.
class FailingAllocations {
 public:
  explicit FailingAllocations(std::variant<FailLarger, FailFrom> rule);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // How many allocations have failed since it was armed.
  std::uint64_t Failures() const;
};

// False where another allocator stands in for operator new (valgrind's memcheck).
bool FailuresCanBeInjected();

}  // namespace vek::testing
