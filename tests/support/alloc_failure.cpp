// alloc_failure.cpp: the replaced global operator new and delete behind alloc_failure.h.
#include "alloc_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace vek::testing {
namespace {

enum class Mode { Off, Larger, From };

std::atomic<Mode> mode{Mode::Off};
std::atomic<std::size_t> larger_than{0};  // Mode::Larger: the largest size that succeeds
std::atomic<std::uint64_t> countdown{0};  // Mode::From: allocations left before they fail
std::atomic<std::uint64_t> failures{0};   // failed since armed

// In From mode the call takes one unit off the countdown and fails only when none was left. With
// FailFrom{3} the countdown starts at 2: the first two calls see 2 and 1 and succeed, the third
// sees 0 and fails, as does each one after it.
bool ShouldFail(std::size_t size) {
  switch (mode.load(std::memory_order_relaxed)) {
    case Mode::Off:
      return false;
    case Mode::Larger:
      return size > larger_than.load(std::memory_order_relaxed);
    case Mode::From: {
      std::uint64_t left = countdown.load(std::memory_order_relaxed);
      // The exchange reloads left when another thread got in first, so no two threads spend the
      // same unit. Stopping at 0 keeps the unsigned count from wrapping round to a huge number.
      while (left > 0 && !countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
      }
      return left == 0;
    }
  }
  return false;
}

void* Allocate(std::size_t size) noexcept {
  if (ShouldFail(size)) {
    failures.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  // malloc(0) may return null, which AllocateOrThrow would report as bad_alloc, so an empty
  // request asks for one byte.
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  void* p = Allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

FailingAllocations::FailingAllocations(std::variant<FailLarger, FailFrom> rule) {
  failures.store(0);
  if (const auto* larger = std::get_if<FailLarger>(&rule)) {
    larger_than.store(larger->bytes);
    mode.store(Mode::Larger);
  } else {
    countdown.store(std::get<FailFrom>(rule).nth - 1);
    mode.store(Mode::From);
  }
}

FailingAllocations::~FailingAllocations() { mode.store(Mode::Off); }

std::uint64_t FailingAllocations::Failures() const { return failures.load(); }

// Calls the operator functions directly, because a compiler may drop a matching new and delete
// expression. It arms a rule of its own, and the end of that rule would disarm one already alive.
bool FailuresCanBeInjected() {
  FailingAllocations failing(FailFrom{1});
  try {
    ::operator delete(::operator new(64));
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

}  // namespace vek::testing

void* operator new(std::size_t size) { return vek::testing::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return vek::testing::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return vek::testing::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return vek::testing::Allocate(size);
}
// Each form of new above gets its memory from malloc, so each delete can hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
