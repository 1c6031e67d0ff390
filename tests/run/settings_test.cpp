// Tests of the settings store: what each read returns and leaves in its variable, for the
// stored types and sizes that matter.
#include <climits>
#include <cstring>
#include <string>

#include "fixture.h"
#include "run/settings.h"

namespace vek::testing {
namespace {

using SettingsTest = ProgramTest;

Stored Bytes(DWORD type, std::string bytes) { return Stored{type, std::move(bytes)}; }

// A path buffer's text, read no further than the buffer.
std::string Path(const CHAR (&buffer)[MAX_PATH]) { return std::string(buffer, strnlen(buffer, MAX_PATH)); }

// The switch is the stored bytes themselves: only a 4-byte 1 is on. Shorter data read
// zero-extended; longer data and missing keys or values read as 0.
TEST_F(SettingsTest, ReadStateReturnsTheStoredNumber) {
  struct Case {
    const char* what;
    std::optional<Stored> state;  // nothing: State missing
    DWORD expected;
  } cases[] = {
      {"DWORD 1", Dword(1), 1},
      {"DWORD 2", Dword(2), 2},
      {"DWORD 0x101", Dword(0x101), 0x101},
      {"DWORD all bits", Dword(0xFFFFFFFF), 0xFFFFFFFF},
      {"the string \"1\"", Text("1"), 0x31},
      {"one byte 1", Bytes(REG_BINARY, "\x01"), 1},
      {"no data", Bytes(REG_BINARY, ""), 0},
      {"8 bytes", Bytes(REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8)), 0},
      {"missing value", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateKey(kProduct);
    if (c.state) Set(kProduct, "State", *c.state);
    EXPECT_EQ(ReadState(), c.expected);
    Reset();
  }
  EXPECT_EQ(ReadState(), 0u) << "no product key";
}

// The start date is both halves or nothing: a missing or unreadable half leaves StartDate
// as it was; a short half is zero-extended.
TEST_F(SettingsTest, ReadStartDateNeedsBothHalves) {
  struct Case {
    const char* what;
    std::optional<Stored> low, high;
    int expected;
    DWORD low_after, high_after;
  } cases[] = {
      {"both", Dword(0x89ABCDEF), Dword(0x01DA0000), 1, 0x89ABCDEF, 0x01DA0000},
      {"short halves", Bytes(REG_BINARY, "\x01\x02"), Bytes(REG_BINARY, "\x03"), 1, 0x0201, 0x03},
      {"Low only", Dword(5), std::nullopt, 0, 0, 0},
      {"High only", std::nullopt, Dword(5), 0, 0, 0},
      {"High of 5 bytes", Dword(5), Bytes(REG_BINARY, "\x01\x02\x03\x04\x05"), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateKey(kLastDate);
    if (c.low) Set(kLastDate, "Low", *c.low);
    if (c.high) Set(kLastDate, "High", *c.high);
    EXPECT_EQ(ReadStartDate(), c.expected);
    EXPECT_EQ(StartDate.dwLowDateTime, c.low_after);
    EXPECT_EQ(StartDate.dwHighDateTime, c.high_after);
    Reset();
  }
  CreateKey(kProgram);
  EXPECT_EQ(ReadStartDate(), 0) << "no LastDate";
}

// The number of entries is NoDays as stored, short data zero-extended.
TEST_F(SettingsTest, ReadDayCountTakesNoDaysAsStored) {
  struct Case {
    const char* what;
    std::optional<Stored> no_days;
    int expected;
    DWORD day_count;
  } cases[] = {
      {"DWORD 7", Dword(7), 1, 7},
      {"DWORD 65543", Dword(65543), 1, 65543},
      {"one byte 7", Bytes(REG_BINARY, "\x07"), 1, 7},
      {"8 bytes", Bytes(REG_BINARY, std::string(8, '\x01')), 0, 0},
      {"missing", std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateKey(kProgram);
    if (c.no_days) Set(kProgram, "NoDays", *c.no_days);
    EXPECT_EQ(ReadDayCount(), c.expected);
    if (c.expected) {
      EXPECT_EQ(DayCount, c.day_count);
    }
    Reset();
  }
  CreateKey(kProduct);
  EXPECT_EQ(ReadDayCount(), 0) << "no Vek";
}

// An entry's paths are read when both fit 260 bytes and hold their NUL; paths stored
// without one still end in a NUL; a full buffer without a NUL is not a path.
TEST_F(SettingsTest, ReadEntryFilesReadsBothPaths) {
  const std::string p259(259, 'p');
  const std::string p260(260, 'p');
  struct Case {
    const char* what;
    std::optional<Stored> picture, sound;
    int expected;
    std::optional<std::string> picture_after, sound_after;  // nothing: not looked at
  } cases[] = {
      {"both", Text("/pics/a.bmp"), Text("/snd/a.wav"), 1, "/pics/a.bmp", "/snd/a.wav"},
      {"259 characters", Text(p259), Text(p259), 1, p259, p259},
      {"260 characters and the NUL", Text(p260), Text("s"), 0, "", ""},
      {"Picture of 260 bytes without a NUL", Bytes(REG_SZ, p260), Text("s"), 0, std::nullopt, ""},
      {"Sound of 260 bytes without a NUL", Text("p"), Bytes(REG_SZ, p260), 0, "p", std::nullopt},
      {"260 bytes with an early NUL", Bytes(REG_SZ, std::string("a.bmp\0", 6) + std::string(254, 'x')),
       Text("s"), 1, "a.bmp", "s"},
      {"stored without a NUL", Bytes(REG_SZ, "a.bmp"), Bytes(REG_BINARY, "b.wav"), 1, "a.bmp", "b.wav"},
      {"empty", Bytes(REG_SZ, ""), Text(""), 1, "", ""},
      {"unexpanded", Bytes(REG_EXPAND_SZ, std::string("%HOME%\\a.bmp", 13)), Text("s"), 1, "%HOME%\\a.bmp",
       "s"},
      {"Sound missing", Text("p"), std::nullopt, 0, "p", ""},
      {"Picture missing", std::nullopt, Text("s"), 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateKey(EntryKey("3"));
    if (c.picture) Set(EntryKey("3"), "Picture", *c.picture);
    if (c.sound) Set(EntryKey("3"), "Sound", *c.sound);
    EXPECT_EQ(ReadEntryFiles(3), c.expected);
    if (c.picture_after) {
      EXPECT_EQ(Path(PicturePath), *c.picture_after);
    }
    if (c.sound_after) {
      EXPECT_EQ(Path(SoundPath), *c.sound_after);
    }
    Reset();
  }
}

// The entry number names its subkey in signed decimal, across the whole 32-bit range; a
// missing subkey or Vek reads nothing.
TEST_F(SettingsTest, EntryNumbersNameTheirSubkeys) {
  struct Case {
    int number;
    const char* name;
  } cases[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const Case& c : cases) AddEntry(c.name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProgramVariables();
    EXPECT_EQ(ReadEntryFiles(c.number), 1);
    EXPECT_EQ(PicturePath, "picture " + std::string(c.name));
    EXPECT_EQ(SoundPath, "sound " + std::string(c.name));
  }
  EXPECT_EQ(ReadEntryFiles(8), 0) << "no subkey 8";
  Reset();
  CreateKey(kProduct);
  EXPECT_EQ(ReadEntryFiles(0), 0) << "no Vek";
}

}  // namespace
}  // namespace vek::testing
