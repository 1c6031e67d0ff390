// time.cpp: the system clock and the conversions between calendar fields (SYSTEMTIME) and
// instants (FILETIME).
//
// An instant is a count of 100-nanosecond units since 1 January 1601 00:00 UTC; valid
// counts are below 2^63. Calendar fields are Gregorian, extended back to 1601, always UTC.
// The conversions go through the number of days since 1 January 1601, with the civil-date
// arithmetic done on 400-year cycles (146,097 days each), so every date maps exactly.
//
// The clock is CLOCK_REALTIME, so that a preloaded clock (faketime) sets it for the whole
// program; tools and tests hold it at an instant through clock.h instead.
#include <time.h>

#include <algorithm>
#include <atomic>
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
constexpr int kDaysPer400Years = 146'097;

// The held clock: a valid count to report, or the sentinel for "read the real clock".
constexpr std::uint64_t kRealClock = ~std::uint64_t{0};
std::atomic<std::uint64_t> held_clock{kRealClock};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1601 to the given date. The year is counted from March, so that the
// leap day falls at the end of a counted year (the usual civil-from-days arrangement).
std::int64_t DaysFrom1601(int year, int month, int day) {
  const int y = year - 1600 - (month <= 2 ? 1 : 0);  // 1600 starts a 400-year cycle
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int march_month = (month + 9) % 12;  // March 0 ... February 11
  const int day_of_year = (153 * march_month + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // The March-based count starts on 1 March 1600: 1 January 1601 lies 306 days later.
  return std::int64_t{era} * kDaysPer400Years + day_of_era - 306;
}

struct CivilDate {
  int year = 1601;  // Gregorian year
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
};

CivilDate DateFromDays(std::int64_t days) {
  const std::int64_t z = days + 306;  // days since 1 March 1600
  const std::int64_t era = z / kDaysPer400Years;
  const int day_of_era = static_cast<int>(z - era * kDaysPer400Years);
  const int year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int march_month = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = day_of_year - (153 * march_month + 2) / 5 + 1;
  date.month = march_month < 10 ? march_month + 3 : march_month - 9;
  date.year = static_cast<int>(1600 + era * 400 + year_of_era + (date.month <= 2 ? 1 : 0));
  return date;
}

std::uint64_t RealClockCount() {
  timespec now{};
  os::ClockGettime(CLOCK_REALTIME, &now);
  const std::int64_t seconds = static_cast<std::int64_t>(now.tv_sec) + kSecondsFrom1601To1970;
  // A clock set before 1601 or past the last valid count reads as the nearest valid instant.
  if (seconds < 0) return 0;
  if (static_cast<std::uint64_t>(seconds) >= kFirstInvalidCount / kUnitsPerSecond)
    return kLastValidCount;
  return std::min(kLastValidCount, static_cast<std::uint64_t>(seconds) * kUnitsPerSecond +
                                       static_cast<std::uint64_t>(now.tv_nsec) / 100);
}

void FieldsFromCount(std::uint64_t count, SYSTEMTIME& fields) {
  const std::uint64_t days = count / kUnitsPerDay;
  const std::uint64_t units_of_day = count % kUnitsPerDay;
  const CivilDate date = DateFromDays(static_cast<std::int64_t>(days));
  const std::uint64_t ms_of_day = units_of_day / kUnitsPerMillisecond;
  fields.wYear = static_cast<WORD>(date.year);
  fields.wMonth = static_cast<WORD>(date.month);
  fields.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1 January 1601 was a Monday
  fields.wDay = static_cast<WORD>(date.day);
  fields.wHour = static_cast<WORD>(ms_of_day / 3'600'000);
  fields.wMinute = static_cast<WORD>(ms_of_day / 60'000 % 60);
  fields.wSecond = static_cast<WORD>(ms_of_day / 1'000 % 60);
  fields.wMilliseconds = static_cast<WORD>(ms_of_day % 1'000);
}

// The count of valid fields (wDayOfWeek ignored), or nothing for an impossible date or time.
std::optional<std::uint64_t> CountFromFields(const SYSTEMTIME& fields) {
  const int year = fields.wYear;
  const int month = fields.wMonth;
  if (year < 1601 || year > kLastYear || month < 1 || month > 12) return std::nullopt;
  if (fields.wDay < 1 || fields.wDay > DaysInMonth(year, month)) return std::nullopt;
  if (fields.wHour > 23 || fields.wMinute > 59 || fields.wSecond > 59 ||
      fields.wMilliseconds > 999)
    return std::nullopt;
  const auto days = static_cast<std::uint64_t>(DaysFrom1601(year, month, fields.wDay));
  const std::uint64_t ms_of_day =
      ((fields.wHour * 60ull + fields.wMinute) * 60 + fields.wSecond) * 1000 +
      fields.wMilliseconds;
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

WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime,
                                            LPFILETIME lpFileTime) {
  if (lpSystemTime == nullptr || lpFileTime == nullptr) return FALSE;
  const std::optional<std::uint64_t> count = CountFromFields(*lpSystemTime);
  if (!count) return FALSE;
  lpFileTime->dwLowDateTime = static_cast<DWORD>(*count);
  lpFileTime->dwHighDateTime = static_cast<DWORD>(*count >> 32);
  return TRUE;
}

WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime,
                                            LPSYSTEMTIME lpSystemTime) {
  if (lpFileTime == nullptr || lpSystemTime == nullptr) return FALSE;
  const std::uint64_t count =
      (std::uint64_t{lpFileTime->dwHighDateTime} << 32) | lpFileTime->dwLowDateTime;
  if (count >= kFirstInvalidCount) return FALSE;
  FieldsFromCount(count, *lpSystemTime);
  return TRUE;
}
