// Process-level tests of vek: the real binary under faketime, against hives imported with
// vek-reg from .reg files, as a user runs it at login.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vek_process.h"

namespace vek::testing {
namespace {

namespace fs = std::filesystem;

class VekProcess : public ::testing::Test {
 protected:
  // Imports a .reg file (given as its bytes) into a fresh hive.
  void Import(const std::string& reg_file) {
    const Outcome imported = folder_.Import(reg_file);
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
  }

  // vek at the given UTC time ("2024-03-05 12:00:00"), with extra arguments. There is no
  // display, so a run that gets to the popup ends there silently.
  Outcome RunVek(const std::string& utc, const std::vector<std::string>& args = {},
                 const std::string& tz = "UTC") {
    return folder_.RunVek(utc, args, tz);
  }

  // The test's own folder, removed afterwards, and the hive file in it.
  VekFolder folder_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  const fs::path hive_ = folder_.hive();
};

// The settings as a REGEDIT4 file, from the product key down: `state` and `day` are
// written as they stand ("dword:00000001"), empty ones are left out.
std::string Settings(const std::string& state, const std::string& day, bool start_date = true,
                     bool entry = true) {
  std::string reg = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory]\r\n";
  if (!state.empty()) reg += "\"State\"=" + state + "\r\n";
  reg += "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek]\r\n\"NoDays\"=dword:00000007\r\n";
  if (!day.empty()) reg += "\"Day\"=" + day + "\r\n";
  if (start_date) {
    // 2024-03-02 20:00 UTC, the count 0x01DA6CDC3514A000 as its two halves.
    reg +=
        "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\LastDate]\r\n"
        "\"Low\"=dword:3514a000\r\n\"High\"=dword:01da6cdc\r\n";
  }
  if (entry) {
    // Today's entry on 5 March: two whole days after the start date.
    reg +=
        "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\1]\r\n"
        "\"Picture\"=\"/nonexistent/1.bmp\"\r\n\"Sound\"=\"/nonexistent/1.wav\"\r\n";
  }
  return reg;
}

// Every path through the run ends with exit code 0 and no output, and leaves the stamp as
// the gates say: the switch off leaves it, today's stamp stops the run, a new day stamps
// it whether or not an entry is then found.
TEST_F(VekProcess, EveryPathIsSilentAndStampsAsTheGatesSay) {
  struct Case {
    const char* what;
    std::string reg;
    std::string now;  // UTC
    std::optional<std::string> day_after;
  } cases[] = {
      {"State missing", Settings("", "dword:00000004"), "2024-03-05 12:00:00", "REG_DWORD 0x4"},
      {"State 0", Settings("dword:00000000", "dword:00000004"), "2024-03-05 12:00:00", "REG_DWORD 0x4"},
      {"State 2", Settings("dword:00000002", ""), "2024-03-05 12:00:00", std::nullopt},
      {"State \"1\"", Settings("\"1\"", "dword:00000004"), "2024-03-05 12:00:00", "REG_DWORD 0x4"},
      {"today stamped", Settings("dword:00000001", "dword:00000005"), "2024-03-05 12:00:00", "REG_DWORD 0x5"},
      {"65541 is day 5", Settings("dword:00000001", "dword:00010005"), "2024-03-05 12:00:00",
       "REG_DWORD 0x10005"},
      {"Day missing", Settings("dword:00000001", ""), "2024-03-05 12:00:00", "REG_DWORD 0x5"},
      {"no start date", Settings("dword:00000001", "dword:00000004", false), "2024-03-05 12:00:00",
       "REG_DWORD 0x5"},
      {"start date today", Settings("dword:00000001", "dword:00000004"), "2024-03-02 23:00:00",
       "REG_DWORD 0x2"},
      {"entry missing", Settings("dword:00000001", "dword:00000004", true, false), "2024-03-05 12:00:00",
       "REG_DWORD 0x5"},
      {"entry found", Settings("dword:00000001", "dword:00000004"), "2024-03-05 12:00:00", "REG_DWORD 0x5"},
      {"day 8 bytes long", Settings("dword:00000001", "hex(b):05,00,00,00,00,00,00,00"),
       "2024-03-05 12:00:00", "REG_DWORD 0x5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Import(c.reg);
    const Outcome run = RunVek(c.now);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder_.Day(), c.day_after);
  }
}

// The day turns at 00:00 UTC whatever the local time zone, and only the day of the month
// is compared.
TEST_F(VekProcess, DayTurnsAtMidnightUtc) {
  struct Case {
    const char* what;
    std::string now;  // UTC
    std::string tz;
    std::string day_after;
  } cases[] = {
      {"23:59 UTC, 09:59 next day in Brisbane", "2024-03-04 23:59:00", "Australia/Brisbane", "REG_DWORD 0x4"},
      {"00:01 UTC", "2024-03-05 00:01:00", "Australia/Brisbane", "REG_DWORD 0x5"},
      {"00:01 UTC, 16:01 the day before in Los Angeles", "2024-03-05 00:01:00", "America/Los_Angeles",
       "REG_DWORD 0x5"},
      {"a month later, same day", "2024-04-04 12:00:00", "UTC", "REG_DWORD 0x4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Import(Settings("dword:00000001", "dword:00000004"));
    EXPECT_EQ(RunVek(c.now, {}, c.tz).exit_code, 0);
    EXPECT_EQ(folder_.Day(), c.day_after);
  }
}

// Arguments change nothing: every run below stamps on its new day and stops on the same.
TEST_F(VekProcess, ArgumentsChangeNothing) {
  const std::vector<std::vector<std::string>> arguments = {
      {"--help"}, {"/?"}, {"-x", "a b", ""}, {"\"quoted\"", "\\"}};
  for (const auto& args : arguments) {
    SCOPED_TRACE(args.front());
    Import(Settings("dword:00000001", "dword:00000004"));
    const Outcome first = RunVek("2024-03-05 12:00:00", args);
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(first.out + first.err, "");
    EXPECT_EQ(folder_.Day(), "REG_DWORD 0x5");
    const Outcome second = RunVek("2024-03-05 13:00:00", args);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.out + second.err, "");
  }
}

// Settings imported from a version 5 file (UTF-16LE with its byte-order mark) work alike.
TEST_F(VekProcess, Version5FileWorksAlike) {
  std::string text = Settings("dword:00000001", "dword:00000004");
  text.replace(0, 8, "Windows Registry Editor Version 5.00");
  std::string utf16 = "\xFF\xFE";
  for (char c : text) utf16 += std::string{c, '\0'};
  Import(utf16);
  EXPECT_EQ(RunVek("2024-03-05 12:00:00").exit_code, 0);
  EXPECT_EQ(folder_.Day(), "REG_DWORD 0x5");
}

// A missing hive stays missing: vek creates neither the file nor anything beside it.
TEST_F(VekProcess, MissingHiveStaysMissing) {
  const Outcome run = RunVek("2024-03-05 12:00:00");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_FALSE(fs::exists(hive_));
  EXPECT_TRUE(fs::is_empty(folder_.path() / "home"));
  for (const auto& entry : fs::directory_iterator(folder_.path())) EXPECT_EQ(entry.path().filename(), "home");
}

// A read-only hive is never written, on a new day too; the gate lets the run through.
TEST_F(VekProcess, ReadOnlyHiveIsNeverWritten) {
  Import(Settings("dword:00000001", "dword:00000004"));
  fs::permissions(hive_, fs::perms::owner_read | fs::perms::group_read);
  const std::string before = ReadFile(hive_);
  const auto modified = fs::last_write_time(hive_);
  const Outcome run = RunVek("2024-03-05 12:00:00");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(ReadFile(hive_), before);
  EXPECT_EQ(fs::last_write_time(hive_), modified);
  EXPECT_EQ(folder_.Day(), "REG_DWORD 0x4");
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    EXPECT_TRUE(entry.path().filename() == "home" || entry.path() == hive_ ||
                entry.path().filename() == "settings.reg")
        << entry.path();
}

}  // namespace
}  // namespace vek::testing
