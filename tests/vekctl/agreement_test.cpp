// vekctl status and plan against vek itself: for each hive and time, vek runs under
// faketime on a private Xvfb (SDL's dummy sound) and strace shows which entry's picture it
// opened; vekctl must name the same entry, or nothing when vek opened none, and predict
// whether vek stamps the day. The entries' files do not exist, so each popup ends at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vek_fixture.h"
#include "vekctl_run.h"

namespace vek::testing {
namespace {

// A hive from the product key down; empty strings leave a value out.
struct Settings {
  std::string state = "dword:00000001";
  std::string day;                            // the stamp, "dword:0000000c"
  std::string start = "2026-12-01 20:00:00";  // the start date, UTC; "" for none
  std::string high;                           // High as written, instead of the start's
  std::string no_days = "dword:00000007";
  std::vector<std::string> entries = {"0", "1", "2", "3", "4", "5", "6"};
};

std::string Picture(const std::string& entry) { return "/nonexistent/vekctl-entry" + entry + ".bmp"; }

std::string Reg(const Settings& s) {
  std::string reg = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory]\r\n";
  if (!s.state.empty()) reg += "\"State\"=" + s.state + "\r\n";
  reg += "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek]\r\n";
  if (!s.no_days.empty()) reg += "\"NoDays\"=" + s.no_days + "\r\n";
  if (!s.day.empty()) reg += "\"Day\"=" + s.day + "\r\n";
  if (!s.start.empty()) {
    const std::uint64_t count = Count(s.start);
    reg +=
        "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\LastDate]\r\n\"Low\"=" + LowDword(count) +
        "\r\n\"High\"=" + (s.high.empty() ? HighDword(count) : s.high) + "\r\n";
  }
  for (const std::string& entry : s.entries) {
    reg += "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\" + entry + "]\r\n\"Picture\"=\"" +
           Picture(entry) + "\"\r\n\"Sound\"=\"/nonexistent/vekctl-entry" + entry + ".wav\"\r\n";
  }
  return reg;
}

// The entry number written right after `marker` in `text` ("3" in "entry 3: ..."), or
// nothing when the marker is not there.
std::optional<std::string> NumberAfter(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + marker.size();
  const std::size_t end = text.find_first_not_of("-0123456789", from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// "2026-12-05 12:00:00" as vekctl takes it.
std::string Iso(const std::string& utc) { return utc.substr(0, 10) + "T" + utc.substr(11) + "Z"; }

// A private Xvfb and a folder with its hive for each test (vek_fixture.h).
class Agreement : public VekTest {
 protected:
  // What vek did at `utc`: the entry whose picture it opened (nothing when none), and Day.
  struct VekRun {
    std::optional<std::string> entry;  // the entry shown, from the picture opened
    std::optional<std::string> day;    // Day afterwards, as vek-reg shows it
  };
  VekRun RunVek(const std::string& utc) {
    const std::string trace = (folder_.path() / "trace").string();
    Child child = folder_.Start({"strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace, "faketime",
                                 utc + " UTC", (BuildDir() / "vek").string()},
                                {"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    const Outcome run = child.Wait(std::chrono::seconds(20));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    VekRun result;
    result.entry = NumberAfter(ReadFile(trace), "/nonexistent/vekctl-entry");
    result.day = folder_.Day();
    return result;
  }
};

// status names the entry vek shows, or nothing when vek shows none, predicts the stamp,
// exits 1 (nothing here can show: the files are missing) and leaves the hive as it was; a
// hive vek cannot write lets vek through its daily gate, and status knows it.
TEST_F(Agreement, StatusNamesWhatVekDoes) {
  struct Case {
    const char* what;
    Settings settings;
    std::string now;         // UTC
    bool read_only = false;  // the hive without its owner's write bit
  };
  Settings off;
  off.state = "dword:00000002";
  Settings stamped;
  stamped.day = "dword:00000009";
  Settings old_stamp;
  old_stamp.day = "dword:00010009";  // day 9 in the low half
  Settings no_start;
  no_start.start = "";
  Settings no_count;
  no_count.no_days = "";
  Settings zero_count;
  zero_count.no_days = "dword:00000000";
  zero_count.entries = {"-1", "0"};
  Settings with_minus_one;
  with_minus_one.entries = {"-1", "0", "1"};
  Settings forty;
  forty.no_days = "dword:00000028";
  forty.entries = {"28", "29", "30", "39"};
  Settings wide;
  wide.no_days = "dword:00010007";  // 65,543: 7 in the low half
  wide.entries = {"3", "65542"};
  Settings huge_start;
  huge_start.high = "dword:81dd8d8f";
  Settings midnight;
  midnight.start = "2026-12-01 00:00:00";
  // vek runs under a clock that faketime starts at the case's time and lets run, so a case
  // just before a boundary keeps a minute's room for a slow start.
  const Case cases[] = {
      {"switch off", off, "2026-12-09 10:00:00"},
      {"stamped today", stamped, "2026-12-09 10:00:00"},
      {"stamp of 65,545 is day 9", old_stamp, "2026-12-09 10:00:00"},
      {"stamp from an earlier day", stamped, "2026-12-10 00:00:01"},
      {"no start date", no_start, "2026-12-09 10:00:00"},
      {"the start date's own day", Settings{}, "2026-12-01 23:59:00"},
      {"before the first whole day", Settings{}, "2026-12-02 19:59:00"},
      {"... with an entry -1", with_minus_one, "2026-12-02 00:00:00"},
      {"exactly one day", Settings{}, "2026-12-02 20:00:00"},
      {"three days and some hours", Settings{}, "2026-12-05 03:17:00"},
      {"past the last entry", Settings{}, "2026-12-29 21:00:00"},
      {"NoDays missing", no_count, "2026-12-20 12:00:00"},
      {"NoDays 0", zero_count, "2026-12-06 12:00:00"},
      {"30 days 23 hours of 40", forty, "2026-12-31 19:00:00"},
      {"31 days of 40", forty, "2027-01-01 20:00:00"},
      {"65,543 entries, day 4", wide, "2026-12-05 21:00:00"},
      {"65,543 entries, day 12", wide, "2026-12-13 21:00:00"},
      {"start date far in the future", Settings{}, "2026-11-20 08:00:00"},
      {"start date past 2^63", huge_start, "2026-12-09 10:00:00"},
      {"start at midnight, day 7", midnight, "2026-12-08 00:00:00"},
      {"leap day", midnight, "2028-02-29 12:00:00"},
      {"read-only hive, stamped today", stamped, "2026-12-09 10:00:00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(folder_.Import(Reg(c.settings)).exit_code, 0);
    if (c.read_only) std::filesystem::permissions(folder_.hive(), std::filesystem::perms::owner_read);
    const std::string before = folder_.Export();
    const Outcome status = Vekctl(folder_, {"status", "--at", Iso(c.now)});
    EXPECT_EQ(status.exit_code, 1) << status.out << status.err;
    EXPECT_EQ(folder_.Export(), before) << "status changed the hive";

    const std::optional<std::string> day_before = folder_.Day();
    const VekRun vek = RunVek(c.now);
    std::optional<std::string> said = NumberAfter(status.out, "\n  chosen     entry ");
    if (status.out.find(", which does not exist") != std::string::npos) said.reset();
    EXPECT_EQ(said, vek.entry) << status.out;
    const bool stamps = status.out.find("so vek writes Day") != std::string::npos;
    EXPECT_EQ(stamps, vek.day != day_before) << status.out;
  }
}

// Each day of the plan shows what vek shows at its first start that day; a start date at
// another hour than midnight splits a day in two, and both halves agree with vek. The plan
// leaves the hive as it was.
TEST_F(Agreement, PlanListsWhatVekShowsEachDay) {
  Settings evening;
  evening.start = "2026-12-01 20:00:00";
  evening.entries = {"-1", "0", "1", "2", "4", "5", "6"};  // 3 missing: that day shows nothing
  ASSERT_EQ(folder_.Import(Reg(evening)).exit_code, 0);
  const std::string before = folder_.Export();
  const Outcome plan = Vekctl(folder_, {"plan", "--from", "2026-11-30", "--days", "11"});
  ASSERT_EQ(plan.exit_code, 0) << plan.err;
  EXPECT_EQ(folder_.Export(), before) << "plan changed the hive";

  // Each day's line: "  2026-12-02 Wed  TEXT", where TEXT is "entry N: ...", "nothing (...)"
  // or "before HH:MM:SS UTC, TEXT; from then, TEXT".
  auto said = [](const std::string& text) -> std::optional<std::string> {
    if (text.rfind("entry ", 0) != 0) return std::nullopt;
    return NumberAfter(text, "entry ");
  };
  int days = 0;
  std::istringstream lines(plan.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 18 || line.rfind("  20", 0) != 0) continue;
    ++days;
    const std::string date = line.substr(2, 10);
    const std::string text = line.substr(18);
    SCOPED_TRACE(line);
    std::vector<std::pair<std::string, std::optional<std::string>>> checks;  // time, entry
    const std::size_t then = text.find("; from then, ");
    if (text.rfind("before ", 0) == 0 && then != std::string::npos) {
      checks.push_back({date + " 00:00:05", said(text.substr(21, then - 21))});
      checks.push_back({date + " " + text.substr(7, 8), said(text.substr(then + 13))});
    } else {
      checks.push_back({date + " 00:00:05", said(text)});
      checks.push_back({date + " 23:59:00", said(text)});
    }
    for (const auto& [time, expected] : checks) {
      // A first start of that day: no stamp.
      folder_.VekReg({"delete", "HKCU\\Software\\Torvelin\\Quillory\\Vek", "/v", "Day", "/f"});
      EXPECT_EQ(RunVek(time).entry, expected) << time;
    }
  }
  EXPECT_EQ(days, 11) << plan.out;
}

}  // namespace
}  // namespace vek::testing
