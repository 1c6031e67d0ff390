// system_call_faults.h: system calls of the layer that fail on purpose, through the layer's
// table of calls (kernel/system_calls.h), so that a test sees what a read error, a full
// disk or a signal does without a broken disk or LD_PRELOAD.
//
//   vek::testing::FailingCalls failing({.call = "pread", .error = EIO});
//   EXPECT_EQ(LoadImageA(...), nullptr);
//   // failing's destructor gives the call back to the C library
//
// The call named fails with `error` (errno) `times` times after `skip` calls have gone
// through; with error 0 it is made with at most one byte instead (a short read or write;
// only "read", "pread", "preadv", "write" and "pwrite"). SQLite's file calls go through the same
// table once the hive has connected.
#pragma once

#include <cstdint>
#include <limits>

namespace vek::testing {

struct Fault {
  const char* call = "";   // the table's name of the call: "open", "pread", "dlopen", ...
  int error = 0;           // the errno it fails with; 0: a transfer of one byte at most
  std::uint64_t skip = 0;  // calls that go through first
  std::uint64_t times = std::numeric_limits<std::uint64_t>::max();  // faulty calls after them
};

// Arms a fault for its lifetime, on every thread. Only one may be alive at a time.
class FailingCalls {
 public:
  explicit FailingCalls(const Fault& fault);
  ~FailingCalls();
  FailingCalls(const FailingCalls&) = delete;
  FailingCalls& operator=(const FailingCalls&) = delete;

  // How many calls the fault has changed so far.
  std::uint64_t Faults() const;
};

}  // namespace vek::testing
