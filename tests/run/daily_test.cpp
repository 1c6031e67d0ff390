// Tests of the daily gate and of the choice of today's entry, driven by the test clock.
#include <climits>
#include <string>

#include "fixture.h"
#include "run/daily.h"
#include "run/settings.h"

namespace vek::testing {
namespace {

using DailyTest = ProgramTest;

// The gate passes on a new UTC day of the month and stamps it as a 4-byte DWORD; on the
// stamped day it stops and writes nothing. Only the low 16 bits of the stamp and only the
// day of the month count; a missing stamp or one too long to read is a new day.
TEST_F(DailyTest, GateComparesTheDayOfTheMonth) {
  struct Case {
    const char* what;
    std::optional<Stored> day;  // nothing: Day missing
    std::uint64_t now;
    int expected;
    Stored day_after;
  } cases[] = {
      {"Day missing", std::nullopt, At(2024, 3, 5, 12), 1, Dword(5)},
      {"yesterday", Dword(4), At(2024, 3, 5, 12), 1, Dword(5)},
      {"today", Dword(5), At(2024, 3, 5, 12), 0, Dword(5)},
      {"65541 is day 5", Dword(65541), At(2024, 3, 5, 12), 0, Dword(65541)},
      {"65541 on day 6", Dword(65541), At(2024, 3, 6, 12), 1, Dword(6)},
      {"a month later", Dword(5), At(2024, 4, 5, 12), 0, Dword(5)},
      {"a year later", Dword(5), At(2025, 3, 5, 0), 0, Dword(5)},
      {"00:00 UTC begins the day", Dword(4), At(2024, 3, 5, 0, 0, 0), 1, Dword(5)},
      {"23:59 UTC is still the day", Dword(4), At(2024, 3, 4, 23, 59, 59), 0, Dword(4)},
      {"31st after 1st", Dword(1), At(2024, 1, 31), 1, Dword(31)},
      {"two bytes", Stored{REG_BINARY, std::string("\x05\x00", 2)}, At(2024, 3, 5), 0,
       Stored{REG_BINARY, std::string("\x05\x00", 2)}},
      {"the string \"5\"", Text("5"), At(2024, 3, 5), 1, Dword(5)},
      {"8 bytes holding 5", Stored{REG_QWORD, std::string("\x05\0\0\0\0\0\0\0", 8)}, At(2024, 3, 5), 1,
       Dword(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateKey(kProgram);
    if (c.day) Set(kProgram, "Day", *c.day);
    SetNow(c.now);
    EXPECT_EQ(CheckAndStampDay(), c.expected);
    EXPECT_EQ(Get(kProgram, "Day"), c.day_after);
    Reset();
  }
}

// Two runs on one UTC day: the first passes and stamps, the second stops.
TEST_F(DailyTest, SecondRunOfTheDayStops) {
  CreateKey(kProgram);
  SetNow(At(2024, 3, 5, 0, 1));
  EXPECT_EQ(CheckAndStampDay(), 1);
  SetNow(At(2024, 3, 5, 23, 59));
  EXPECT_EQ(CheckAndStampDay(), 0);
}

// A stamp that cannot be reached with full access lets the run through and writes nothing:
// no product key, no Vek, or a hive that may not be written.
TEST_F(DailyTest, UnreachableStampPassesWithoutWriting) {
  SetNow(At(2024, 3, 5));
  EXPECT_EQ(CheckAndStampDay(), 1);
  EXPECT_FALSE(KeyExists(kProduct));

  CreateKey(kProduct);
  EXPECT_EQ(CheckAndStampDay(), 1);
  EXPECT_FALSE(KeyExists(kProgram));

  SetDword(kProgram, "Day", 4);
  MakeHiveReadOnly();
  EXPECT_EQ(CheckAndStampDay(), 1);
  EXPECT_EQ(Get(kProgram, "Day"), Dword(4));
}

constexpr int kNone = INT_MIN;  // the selection returns 0 before it reads an entry
constexpr int kUnread = -1;     // NoDays not stored

// Which entry each elapsed time selects, for several entry counts: the start date lies at
// 20:00 UTC. A start date on a later date than today selects the last entry (entry 0
// without NoDays), as every difference past January 1601 does.
TEST_F(DailyTest, SelectionFollowsTheElapsedDays) {
  const std::uint64_t start = At(2024, 3, 10, 20);
  const long long counts[] = {7, 31, 40, 0, kUnread};
  struct Row {
    const char* elapsed;
    long long offset;  // now - start, in 100-nanosecond units
    int entry[5];      // for each of `counts`
  } rows[] = {
      {"3 h 59 min", 4 * kHour - 600'000'000, {kNone, kNone, kNone, kNone, kNone}},
      {"start time itself", 0, {kNone, kNone, kNone, kNone, kNone}},
      {"20 h before, same date", -20 * (long long)kHour, {kNone, kNone, kNone, kNone, kNone}},
      {"4 h 5 s", 4 * kHour + 50'000'000, {-1, -1, -1, -1, 0}},
      {"12 h", 12 * kHour, {-1, -1, -1, -1, 0}},
      {"1 day", kDay, {0, 0, 0, -1, 0}},
      {"2 days", 2 * kDay, {1, 1, 1, -1, 0}},
      {"6 days", 6 * kDay, {5, 5, 5, -1, 0}},
      {"7 days", 7 * kDay, {6, 6, 6, -1, 0}},
      {"8 days", 8 * kDay, {6, 7, 7, -1, 0}},
      {"29 days", 29 * kDay, {6, 28, 28, -1, 0}},
      {"30 days", 30 * kDay, {6, 29, 29, -1, 0}},
      {"30 days 23 h", 30 * kDay + 23 * kHour, {6, 29, 29, -1, 0}},
      {"31 days", 31 * kDay, {6, 30, 39, -1, 0}},
      {"39 days", 39 * kDay, {6, 30, 39, -1, 0}},
      {"40 days", 40 * kDay, {6, 30, 39, -1, 0}},
      {"41 days", 41 * kDay, {6, 30, 39, -1, 0}},
      {"90 days", 90 * kDay, {6, 30, 39, -1, 0}},
      {"start one day later", -(long long)kDay, {6, 30, 39, -1, 0}},
      {"start a year later", -365 * (long long)kDay, {6, 30, 39, -1, 0}},
  };
  for (const Row& row : rows) {
    for (int column = 0; column < 5; ++column) {
      SCOPED_TRACE(::testing::Message() << row.elapsed << ", NoDays " << counts[column]);
      SetStartDate(start);
      if (counts[column] != kUnread) SetDword(kProgram, "NoDays", static_cast<DWORD>(counts[column]));
      for (const char* name : {"-1", "0", "1", "5", "6", "7", "28", "29", "30", "39"}) AddEntry(name);
      SetNow(start + row.offset);
      const int expected = row.entry[column];
      EXPECT_EQ(SelectTodaysEntry(), expected == kNone ? 0 : 1);
      EXPECT_EQ(PicturePath, expected == kNone ? "" : "picture " + std::to_string(expected));
      Reset();
    }
  }
}

// Only the low 16 bits of the entry count cap the day (65,543 caps at 7, then jumps to the
// last entry); a start date of 2^63 or more selects the last entry, or entry 0 without
// NoDays; a missing entry selects nothing.
TEST_F(DailyTest, SelectionEdges) {
  const std::uint64_t start = At(2024, 3, 10, 20);
  struct Case {
    const char* what;
    std::uint64_t start;
    std::uint64_t now;
    std::optional<DWORD> no_days;
    const char* entry;  // nullptr: nothing selected
  } cases[] = {
      {"65543, day 1", start, start + kDay, 65543, "0"},
      {"65543, day 7", start, start + 7 * kDay, 65543, "6"},
      {"65543, day 8", start, start + 8 * kDay, 65543, "65542"},
      {"65543, day 31", start, start + 31 * kDay, 65543, "65542"},
      {"65536: low bits 0", start, start + kDay, 65536, "65535"},
      {"start of 2^63", std::uint64_t{1} << 63, start, 7, "6"},
      {"start of 2^64 - 1", ~std::uint64_t{0}, start, 7, "6"},
      {"start of 2^63, no NoDays", std::uint64_t{1} << 63, start, std::nullopt, "0"},
      {"entry -1 missing", start, start + 5 * kHour, 7, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetStartDate(c.start);
    if (c.no_days) SetDword(kProgram, "NoDays", *c.no_days);
    for (const char* name : {"0", "6", "65535", "65542"}) AddEntry(name);
    SetNow(c.now);
    EXPECT_EQ(SelectTodaysEntry(), c.entry ? 1 : 0);
    EXPECT_EQ(PicturePath, c.entry ? "picture " + std::string(c.entry) : "");
    Reset();
  }
  SetNow(start + kDay);
  EXPECT_EQ(SelectTodaysEntry(), 0) << "no start date";
}

}  // namespace
}  // namespace vek::testing
