// vekctl's writes read back with vek-reg: each command stores exactly the values it names,
// with the start date's FILETIME halves worked out here with the C library; a refused
// command leaves the hive as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vekctl_run.h"

namespace vek::testing {
namespace {

namespace fs = std::filesystem;

const std::string kProduct = "Software\\Torvelin\\Quillory";
const std::string kProgram = kProduct + "\\Vek";
const std::string kStart = kProgram + "\\LastDate";

// Switch on, stamp 12, two entries, a start date of 2026-12-01 00:00 UTC.
const std::string kBase =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory]\r\n\"State\"=dword:00000001\r\n"
    "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek]\r\n\"NoDays\"=dword:00000002\r\n"
    "\"Day\"=dword:0000000c\r\n"
    "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\LastDate]\r\n"
    "\"Low\"=dword:e8798000\r\n\"High\"=dword:01dd8126\r\n"
    "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\0]\r\n"
    "\"Picture\"=\"/e/0.bmp\"\r\n\"Sound\"=\"/e/0.wav\"\r\n"
    "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\1]\r\n"
    "\"Picture\"=\"/e/1.bmp\"\r\n\"Sound\"=\"/e/1.wav\"\r\n";

class VekctlSettings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(folder_.Import(kBase).exit_code, 0); }

  Outcome Vekctl(const std::vector<std::string>& args) { return vek::testing::Vekctl(folder_, args); }

  // Runs `tool` in the test's folder (so relative paths resolve there).
  void Make(const std::vector<std::string>& tool) {
    std::vector<std::string> argv = {"env", "-C", folder_.path().string()};
    argv.insert(argv.end(), tool.begin(), tool.end());
    const Outcome made = folder_.Run(argv);
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }

  // Everything but the LastDate halves, as exported (the export's UTF-16 read as ASCII).
  std::string ExportWithoutStart() {
    std::string text;
    for (char c : folder_.Export()) {
      if (c != '\0') text += c;
    }
    for (const char* name : {"\"Low\"", "\"High\""}) {
      const std::size_t at = text.find(name);
      if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    }
    return text;
  }

  VekFolder folder_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// schedule stores the start date's two halves exactly, for dates and for times given in
// UTC or with an offset; everything else stays; the plan it prints starts on the first day.
TEST_F(VekctlSettings, ScheduleStoresTheStartDateHalves) {
  const struct {
    std::vector<std::string> args;
    std::string start;       // the start date that must be stored, UTC
    std::string first_line;  // the plan's first day
  } cases[] = {
      {{"--first-day", "2026-12-24"}, "2026-12-23 00:00:00", "2026-12-24 Thu  entry 0"},
      {{"--first-day", "2028-03-01"}, "2028-02-29 00:00:00", "2028-03-01 Wed  entry 0"},
      {{"--start", "2026-12-24T08:00:00+01:00"},
       "2026-12-24 07:00:00",
       "2026-12-25 Fri  before 07:00:00 UTC, nothing"},
      {{"--start", "2026-12-24T01:30-05:30"}, "2026-12-24 07:00:00", "2026-12-25 Fri  before 07:00:00 UTC"},
      {{"--start=2026-12-31T23:00:00-02:00"}, "2027-01-01 01:00:00", "2027-01-02 Sat  before 01:00:00 UTC"},
      {{"--start", "2026-12-24T08:00Z"}, "2026-12-24 08:00:00", "2026-12-25 Fri  before 08:00:00 UTC"},
      {{"--start", "2026-12-24 00:00:00+0000"}, "2026-12-24 00:00:00", "2026-12-25 Fri  entry 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    ASSERT_EQ(folder_.Import(kBase).exit_code, 0);
    const std::string others = ExportWithoutStart();
    std::vector<std::string> args = {"schedule"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome scheduled = Vekctl(args);
    ASSERT_EQ(scheduled.exit_code, 0) << scheduled.err;
    const std::uint64_t count = Count(c.start);
    EXPECT_EQ(Query(folder_, kStart, "Low"), RegDword(static_cast<std::uint32_t>(count)));
    EXPECT_EQ(Query(folder_, kStart, "High"), RegDword(static_cast<std::uint32_t>(count >> 32)));
    EXPECT_EQ(ExportWithoutStart(), others);
    EXPECT_NE(scheduled.out.find("\n  " + c.first_line), std::string::npos) << scheduled.out;
  }
}

// Dates vek could not mean are refused with exit 2 and a reason, and change nothing.
TEST_F(VekctlSettings, ScheduleRefusesUnclearDates) {
  const std::string before = folder_.Export();
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"schedule", "--start", "2026-12-24T08:00:00"}, "no time zone"},
      {{"schedule", "--start", "2026-12-24"}, "has no time"},
      {{"schedule", "--first-day", "2026-02-30"}, "2026-02-30"},
      {{"schedule", "--first-day", "2026-12-24T00:00Z"}, "--first-day takes a UTC date"},
      {{"schedule", "--start", "2026-12-24T25:00Z"}, "does not exist"},
      {{"schedule", "--start", "2026-12-24T08:00+1"}, "offset"},
      {{"schedule"}, "either --first-day"},
      {{"schedule", "--first-day", "2026-12-24", "--start", "2026-12-24T00:00Z"}, "either"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const Outcome refused = Vekctl(c.args);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
  }
  EXPECT_EQ(folder_.Export(), before);
}

// add stores absolute paths and raises NoDays, all entries of one call together; files vek
// could not use are refused with the reason, and then nothing is added.
TEST_F(VekctlSettings, AddStoresAbsolutePathsAndRefusesUnusableFiles) {
  Make({"convert", "-size", "20x10", "xc:blue", "BMP3:day.bmp"});
  Make({"convert", "-size", "20x10", "xc:blue", "png:not-a-bitmap.bmp"});
  Make({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "day.wav", "synth", "0.1", "sine", "440"});
  Make({"sox", "-n", "-r", "8000", "-c", "1", "-e", "u-law", "mulaw.wav", "synth", "0.1", "sine", "440"});
  Make({"mkdir", "folder.wav"});
  std::ofstream(folder_.path() / "text.wav") << "not a sound\n";
  const std::string dir = folder_.path().string();

  const std::string before = folder_.Export();
  const struct {
    std::string picture, sound;
    std::string reason;
  } refused[] = {
      {"missing.bmp", "day.wav", "missing.bmp: it is missing"},
      {"not-a-bitmap.bmp", "day.wav", "is not a bitmap"},
      {"day.bmp", "mulaw.wav", "a coding vek does not play"},
      {"day.bmp", "text.wav", "is not a wave (.wav) file"},
      {"day.bmp", "folder.wav", "is a folder"},
      {"day.bmp", std::string(260, 'x') + ".wav", "longer than the 259 characters"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.reason);
    const Outcome add = folder_.Run({"env", "-C", dir, (BuildDir() / "vekctl").string(), "add", "day.bmp",
                                     "day.wav", c.picture, c.sound});
    EXPECT_EQ(add.exit_code, 1);
    EXPECT_NE(add.err.find(c.reason), std::string::npos) << add.err;
    EXPECT_EQ(folder_.Export(), before);
  }

  const Outcome add = folder_.Run({"env", "-C", dir, (BuildDir() / "vekctl").string(), "add", "day.bmp",
                                   "./day.wav", dir + "/day.bmp", "day.wav"});
  ASSERT_EQ(add.exit_code, 0) << add.err;
  EXPECT_EQ(add.out, "");
  EXPECT_EQ(Query(folder_, kProgram, "NoDays"), RegDword(4));
  for (const char* entry : {"\\2", "\\3"}) {
    EXPECT_EQ(Query(folder_, kProgram + entry, "Picture"), "REG_SZ " + dir + "/day.bmp");
    EXPECT_EQ(Query(folder_, kProgram + entry, "Sound"), "REG_SZ " + dir + "/day.wav");
  }
  EXPECT_EQ(Query(folder_, kProgram + "\\1", "Picture"), "REG_SZ /e/1.bmp");
  EXPECT_EQ(Query(folder_, kProgram, "Day"), RegDword(12));
}

// remove closes the gap: the later entries move down, the last key goes, NoDays drops; a
// number that is no entry is refused. on, off and again write State and delete Day.
TEST_F(VekctlSettings, RemoveRenumbersAndTheSwitchAndStampAreWritten) {
  ASSERT_EQ(Vekctl({"remove", "2"}).exit_code, 1);
  ASSERT_EQ(Vekctl({"remove", "x"}).exit_code, 2);
  const Outcome removed = Vekctl({"remove", "0"});
  ASSERT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_EQ(Query(folder_, kProgram, "NoDays"), RegDword(1));
  EXPECT_EQ(Query(folder_, kProgram + "\\0", "Picture"), "REG_SZ /e/1.bmp");
  EXPECT_EQ(Query(folder_, kProgram + "\\0", "Sound"), "REG_SZ /e/1.wav");
  EXPECT_NE(folder_.VekReg({"query", "HKCU\\" + kProgram + "\\1"}).exit_code, 0);
  const Outcome list = Vekctl({"list"});
  EXPECT_EQ(list.out, "0\t/e/1.bmp\t/e/1.wav\n");

  const struct {
    std::string command;
    std::string state;  // State afterwards
    bool day;           // Day still there
  } steps[] = {{"off", RegDword(0), true},
               {"on", RegDword(1), true},
               {"again", RegDword(1), false},
               {"again", RegDword(1), false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    const Outcome run = Vekctl({step.command});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(Query(folder_, kProduct, "State"), step.state);
    EXPECT_EQ(folder_.Day().has_value(), step.day);
  }
  EXPECT_EQ(Query(folder_, kStart, "Low"), RegDword(0xe8798000));
}

// A hive that vek-reg cannot write is not written by vekctl either.
TEST_F(VekctlSettings, ReadOnlyHiveIsRefused) {
  fs::permissions(folder_.hive(), fs::perms::owner_read);
  const Outcome on = Vekctl({"off"});
  EXPECT_EQ(on.exit_code, 2);
  EXPECT_NE(on.err.find("read-only"), std::string::npos) << on.err;
  fs::permissions(folder_.hive(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Query(folder_, kProduct, "State"), RegDword(1));
}

}  // namespace
}  // namespace vek::testing
