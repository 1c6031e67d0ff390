// Tests of the clock and of the conversions between calendar fields and instants.
#include <time.h>

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>
#include <windows.h>

#include "kernel/testing.h"

namespace vek::testing {
namespace {

constexpr std::uint64_t kDay = 864'000'000'000;
constexpr std::uint64_t kUnix1970 = 116'444'736'000'000'000;
constexpr std::uint64_t kLastValid = (std::uint64_t{1} << 63) - 1;

FILETIME ToFileTime(std::uint64_t count) {
  return FILETIME{static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
}
std::uint64_t ToCount(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}
bool SameFields(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
         a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
         a.wMilliseconds == b.wMilliseconds;
}

// Known instants convert both ways: the epoch of the count, the Unix epoch, leap days of
// leap centuries and the day after 28 February of centuries that are not leap years, and
// the largest valid count.
TEST(Time, KnownInstantsConvertBothWays) {
  struct Case {
    std::uint64_t count;
    SYSTEMTIME fields;  // year, month, day of week, day, hour, minute, second, ms
  } cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {kUnix1970, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {314'496'000'000'000, {1601, 12, 1, 31, 0, 0, 0, 0}},
      {94'405'824'000'000'000, {1900, 3, 4, 1, 0, 0, 0, 0}},
      {125'962'560'000'000'000, {2000, 2, 2, 29, 0, 0, 0, 0}},
      {125'963'424'000'000'000 - 10'000, {2000, 2, 2, 29, 23, 59, 59, 999}},
      {157'520'160'000'000'000, {2100, 3, 1, 1, 0, 0, 0, 0}},
      {252'190'368'000'000'000, {2400, 2, 2, 29, 0, 0, 0, 0}},
      {kLastValid, {30828, 9, 4, 14, 2, 48, 5, 477}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const FILETIME time = ToFileTime(c.count);
    SYSTEMTIME fields{};
    ASSERT_TRUE(FileTimeToSystemTime(&time, &fields));
    EXPECT_TRUE(SameFields(fields, c.fields));
    if (c.fields.wYear <= 30827) {
      FILETIME back{};
      ASSERT_TRUE(SystemTimeToFileTime(&c.fields, &back));
      EXPECT_EQ(ToCount(back), c.count);
    }
  }
}

// Every day from 1601 to 30827 agrees with the standard library's calendar, including the
// day of the week, and converts back to its own midnight; times of day are exact to the
// millisecond, finer units are dropped.
TEST(Time, EveryDayMatchesTheGregorianCalendar) {
  using namespace std::chrono;
  const sys_days first = year{1601} / January / 1;
  const sys_days end = year{30828} / January / 1;
  for (sys_days day = first; day < end; day += days{1}) {
    const year_month_day date{day};
    const auto count = static_cast<std::uint64_t>((day - first).count()) * kDay;
    const FILETIME time = ToFileTime(count);
    SYSTEMTIME fields{};
    FileTimeToSystemTime(&time, &fields);
    const SYSTEMTIME expected{static_cast<WORD>(int{date.year()}),
                              static_cast<WORD>(unsigned{date.month()}),
                              static_cast<WORD>(weekday{day}.c_encoding()),
                              static_cast<WORD>(unsigned{date.day()}),
                              0,
                              0,
                              0,
                              0};
    if (!SameFields(fields, expected)) FAIL() << "day " << (day - first).count();
    FILETIME back{};
    if (!SystemTimeToFileTime(&expected, &back) || ToCount(back) != count)
      FAIL() << "back from day " << (day - first).count();
  }
  const FILETIME late = ToFileTime(kUnix1970 + 12'345'678'901'234);
  SYSTEMTIME fields{};
  FileTimeToSystemTime(&late, &fields);
  EXPECT_TRUE(SameFields(fields, {1970, 1, 4, 15, 6, 56, 7, 890}));
  FILETIME back{};
  SystemTimeToFileTime(&fields, &back);
  EXPECT_EQ(ToCount(back), kUnix1970 + 12'345'678'900'000);
}

// Impossible fields fail and leave the output alone (a month or day of 257 is not taken as
// 1); the day of the week is not checked.
TEST(Time, ImpossibleFieldsFail) {
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {30828, 1, 0, 1, 0, 0, 0, 0},  {2024, 0, 0, 1, 0, 0, 0, 0},
      {2024, 13, 0, 1, 0, 0, 0, 0},  {2024, 1, 0, 0, 0, 0, 0, 0},   {2024, 1, 0, 32, 0, 0, 0, 0},
      {2024, 4, 0, 31, 0, 0, 0, 0},  {2023, 2, 0, 29, 0, 0, 0, 0},  {1900, 2, 0, 29, 0, 0, 0, 0},
      {2100, 2, 0, 29, 0, 0, 0, 0},  {2000, 2, 0, 30, 0, 0, 0, 0},  {2024, 1, 0, 1, 24, 0, 0, 0},
      {2024, 1, 0, 1, 0, 60, 0, 0},  {2024, 1, 0, 1, 0, 0, 60, 0},  {2024, 1, 0, 1, 0, 0, 0, 1000},
      {2024, 257, 0, 1, 0, 0, 0, 0}, {2024, 1, 0, 257, 0, 0, 0, 0},
  };
  for (const SYSTEMTIME& fields : bad) {
    SCOPED_TRACE(::testing::Message()
                 << fields.wYear << "-" << fields.wMonth << "-" << fields.wDay << " " << fields.wHour << ":"
                 << fields.wMinute << ":" << fields.wSecond << "." << fields.wMilliseconds);
    FILETIME out{0x1234, 0x5678};
    EXPECT_FALSE(SystemTimeToFileTime(&fields, &out));
    EXPECT_EQ(out.dwLowDateTime, 0x1234u);
    EXPECT_EQ(out.dwHighDateTime, 0x5678u);
  }
  const SYSTEMTIME any_weekday{2024, 2, 6, 29, 0, 0, 0, 0};
  FILETIME out{};
  EXPECT_TRUE(SystemTimeToFileTime(&any_weekday, &out));
}

// Counts of 2^63 and more do not convert and leave the output alone.
TEST(Time, CountsFrom2To63Fail) {
  for (std::uint64_t count : {std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
    const FILETIME time = ToFileTime(count);
    SYSTEMTIME fields{7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(FileTimeToSystemTime(&time, &fields));
    EXPECT_TRUE(SameFields(fields, {7, 7, 7, 7, 7, 7, 7, 7}));
  }
}

// The clock reports the test instant while one is set, and the real time in UTC otherwise.
TEST(Time, ClockFollowsTheTestHookOrTheRealTime) {
  SetClock(kUnix1970 + 86'400'000 * 10'000ull + 1'234 * 10'000ull + 5);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_TRUE(SameFields(now, {1970, 1, 5, 2, 0, 0, 1, 234}));

  UseRealClock();
  timespec before{}, after{};
  clock_gettime(CLOCK_REALTIME, &before);
  GetSystemTime(&now);
  clock_gettime(CLOCK_REALTIME, &after);
  FILETIME count{};
  ASSERT_TRUE(SystemTimeToFileTime(&now, &count));
  const auto ms = (ToCount(count) - kUnix1970) / 10'000;
  EXPECT_GE(ms, before.tv_sec * 1000ull + before.tv_nsec / 1'000'000);
  EXPECT_LE(ms, after.tv_sec * 1000ull + after.tv_nsec / 1'000'000);
}

}  // namespace
}  // namespace vek::testing
