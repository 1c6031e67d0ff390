// system_call_faults.cpp: one faulty function per entry of the layer's table, each with its
// call's type, and the fault they share.
#include "system_call_faults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "kernel/system_calls.h"

namespace vek::testing {
namespace {

struct Armed {
  Fault fault;                           // what to do
  vek::os::AnyCall standard = nullptr;   // the C library's function for the call
  std::atomic<std::uint64_t> calls{0};   // calls made since it was armed
  std::atomic<std::uint64_t> faults{0};  // calls changed
};
Armed armed;

// Whether this call is one the fault changes.
bool Due() {
  const std::uint64_t n = armed.calls.fetch_add(1);
  if (n < armed.fault.skip || n - armed.fault.skip >= armed.fault.times) return false;
  armed.faults.fetch_add(1);
  return true;
}

template <auto Call>
struct Faulty;

template <typename R, typename... A, R (*Call)(A...)>
struct Faulty<Call> {
  static R Function(A... args) {
    const auto standard = reinterpret_cast<R (*)(A...)>(armed.standard);
    if (!Due()) return standard(args...);
    if (armed.fault.error != 0) {
      errno = armed.fault.error;
      if constexpr (std::is_pointer_v<R>) {
        return nullptr;
      } else {
        return R(-1);
      }
    }
    // A short transfer: the byte count is the third argument of read, pread, write, pwrite;
    // preadv gets its first vector cut to one byte.
    if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<int, const iovec*, int, off_t>>) {
      const auto [fd, vectors, count, offset] = std::tuple<A...>{args...};
      if (count < 1) return standard(args...);
      const iovec first{vectors[0].iov_base, std::min<std::size_t>(vectors[0].iov_len, 1)};
      return standard(fd, &first, 1, offset);
    } else if constexpr (sizeof...(A) >= 3) {
      std::tuple<A...> shortened{args...};
      if constexpr (std::is_same_v<std::tuple_element_t<2, std::tuple<A...>>, std::size_t>) {
        std::get<2>(shortened) = std::min<std::size_t>(std::get<2>(shortened), 1);
      }
      return std::apply(standard, shortened);
    } else {
      return standard(args...);
    }
  }
};

template <auto Call>
vek::os::AnyCall Hook() {
  return reinterpret_cast<vek::os::AnyCall>(&Faulty<Call>::Function);
}

struct Entry {
  const char* name;       // the table's name
  vek::os::AnyCall hook;  // its faulty function
  bool transfers;         // takes a byte count that a short transfer cuts
};

const Entry kEntries[] = {
    {"open", Hook<&vek::os::Open>(), false},
    {"close", Hook<&vek::os::Close>(), false},
    {"read", Hook<&vek::os::Read>(), true},
    {"pread", Hook<&vek::os::Pread>(), true},
    {"preadv", Hook<&vek::os::Preadv>(), true},
    {"write", Hook<&vek::os::Write>(), true},
    {"pwrite", Hook<&vek::os::Pwrite>(), true},
    {"fstat", Hook<&vek::os::Fstat>(), false},
    {"stat", Hook<&vek::os::Stat>(), false},
    {"ftruncate", Hook<&vek::os::Ftruncate>(), false},
    {"fchmod", Hook<&vek::os::Fchmod>(), false},
    {"chmod", Hook<&vek::os::Chmod>(), false},
    {"mkdir", Hook<&vek::os::Mkdir>(), false},
    {"unlink", Hook<&vek::os::Unlink>(), false},
    {"access", Hook<&vek::os::Access>(), false},
    {"readlink", Hook<&vek::os::Readlink>(), false},
    {"clock_gettime", Hook<&vek::os::ClockGettime>(), false},
    {"eventfd", Hook<&vek::os::Eventfd>(), false},
    {"poll", Hook<&vek::os::Poll>(), false},
    {"dlopen", Hook<&vek::os::Dlopen>(), false},
    {"dlsym", Hook<&vek::os::Dlsym>(), false},
    {"dlclose", Hook<&vek::os::Dlclose>(), false},
};

}  // namespace

FailingCalls::FailingCalls(const Fault& fault) {
  const Entry* entry = std::find_if(std::begin(kEntries), std::end(kEntries),
                                    [&](const Entry& e) { return std::strcmp(e.name, fault.call) == 0; });
  // A fault the table cannot carry is a mistake in the test.
  if (entry == std::end(kEntries) || (fault.error == 0 && !entry->transfers)) std::abort();
  armed.fault = fault;
  armed.standard = vek::os::DefaultSystemCall(fault.call);
  armed.calls = 0;
  armed.faults = 0;
  vek::os::SetSystemCall(fault.call, entry->hook);
}

FailingCalls::~FailingCalls() { vek::os::SetSystemCall(armed.fault.call, nullptr); }

std::uint64_t FailingCalls::Faults() const { return armed.faults.load(); }

}  // namespace vek::testing
