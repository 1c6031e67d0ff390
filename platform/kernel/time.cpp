// time.cpp: the system clock and the conversions between calendar fields (SYSTEMTIME) and
// instants (FILETIME).
//
// An instant is a count of 100-nanosecond units since 1 January 1601 00:00 UTC; valid
// counts are below 2^63. Calendar fields are Gregorian, extended back to 1601, always UTC.
// The conversions go through the number of days since 1 January 1601, with the civil-date
// arithmetic of <chrono>, which is exact for every year the fields can name.
//
// The clock is CLOCK_REALTIME, so that a preloaded clock (faketime) sets it for the whole
// program; tools and tests hold it at an instant through clock.h instead.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include <windows.h>

#include "kernel/clock.h"
#include "kernel/system_calls.h"

namespace vek::kernel {
namespace {

constexpr std::uint64_t kUnitsPerMillisecond = 10'000;
constexpr std::uint64_t kUnitsPerSecond = 10'000'000;
constexpr std::uint64_t kUnitsPerDay = 86'400 * kUnitsPerSecond;
constexpr std::uint64_t kFirstInvalidCount = std::uint64_t{1} << 63;
constexpr std::uint64_t kLastValidCount = kFirstInvalidCount - 1;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr int kLastYear = 30827;  // the last year that fields may name on input

// The held clock: a valid count to report, or the sentinel for "read the real clock".
constexpr std::uint64_t kRealClock = ~std::uint64_t{0};
std::atomic<std::uint64_t> held_clock{kRealClock};

// The days of the count: 1 January 1601, the first day that a count can name.
constexpr std::chrono::sys_days kFirstDay{std::chrono::year{1601} / 1 / 1};

std::uint64_t RealClockCount() {
  timespec now{};
  os::ClockGettime(CLOCK_REALTIME, &now);
  const std::int64_t seconds = static_cast<std::int64_t>(now.tv_sec) + kSecondsFrom1601To1970;
  // A clock set before 1601 or past the last valid count reads as the nearest valid instant.
  if (seconds < 0) return 0;
  if (static_cast<std::uint64_t>(seconds) >= kFirstInvalidCount / kUnitsPerSecond) return kLastValidCount;
  return std::min(kLastValidCount, static_cast<std::uint64_t>(seconds) * kUnitsPerSecond +
                                       static_cast<std::uint64_t>(now.tv_nsec) / 100);
}

void FieldsFromCount(std::uint64_t count, SYSTEMTIME& fields) {
  const std::chrono::sys_days day =
      kFirstDay + std::chrono::days{static_cast<std::int64_t>(count / kUnitsPerDay)};
  const std::chrono::year_month_day date{day};
  const std::uint64_t ms_of_day = count % kUnitsPerDay / kUnitsPerMillisecond;
  fields.wYear = static_cast<WORD>(static_cast<int>(date.year()));
  fields.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
  fields.wDayOfWeek = static_cast<WORD>(std::chrono::weekday{day}.c_encoding());  // 0 is Sunday
  fields.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
  fields.wHour = static_cast<WORD>(ms_of_day / 3'600'000);
  fields.wMinute = static_cast<WORD>(ms_of_day / 60'000 % 60);
  fields.wSecond = static_cast<WORD>(ms_of_day / 1'000 % 60);
  fields.wMilliseconds = static_cast<WORD>(ms_of_day % 1'000);
}

// The count of valid fields (wDayOfWeek ignored), or nothing for an impossible date or time.
std::optional<std::uint64_t> CountFromFields(const SYSTEMTIME& fields) {
  // Checked before they are made into <chrono> fields, which keep only a byte of each.
  if (fields.wYear < 1601 || fields.wYear > kLastYear || fields.wMonth > 12 || fields.wDay > 31)
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{fields.wYear}, std::chrono::month{fields.wMonth},
                                         std::chrono::day{fields.wDay}};
  if (!date.ok()) return std::nullopt;
  if (fields.wHour > 23 || fields.wMinute > 59 || fields.wSecond > 59 || fields.wMilliseconds > 999)
    return std::nullopt;
  const auto days = static_cast<std::uint64_t>((std::chrono::sys_days{date} - kFirstDay).count());
  const std::uint64_t ms_of_day =
      ((fields.wHour * 60ull + fields.wMinute) * 60 + fields.wSecond) * 1000 + fields.wMilliseconds;
  return days * kUnitsPerDay + ms_of_day * kUnitsPerMillisecond;
}

}  // namespace

void SetClock(std::uint64_t count) { held_clock.store(std::min(count, kLastValidCount)); }
void UseRealClock() { held_clock.store(kRealClock); }

}  // namespace vek::kernel

using namespace vek::kernel;

WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime == nullptr) return;
  const std::uint64_t set = held_clock.load();
  FieldsFromCount(set == kRealClock ? RealClockCount() : set, *lpSystemTime);
}

WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  if (lpSystemTime == nullptr || lpFileTime == nullptr) return FALSE;
  const std::optional<std::uint64_t> count = CountFromFields(*lpSystemTime);
  if (!count) return FALSE;
  lpFileTime->dwLowDateTime = static_cast<DWORD>(*count);
  lpFileTime->dwHighDateTime = static_cast<DWORD>(*count >> 32);
  return TRUE;
}

WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (lpFileTime == nullptr || lpSystemTime == nullptr) return FALSE;
  const std::uint64_t count = (std::uint64_t{lpFileTime->dwHighDateTime} << 32) | lpFileTime->dwLowDateTime;
  if (count >= kFirstInvalidCount) return FALSE;
  FieldsFromCount(count, *lpSystemTime);
  return TRUE;
}
