// Tests of the registry traffic of whole runs: which keys are opened with which rights, in
// which order, and that every key opened is closed again, innermost first, on every path.
#include <string>
#include <vector>

#include "fixture.h"
#include "registry/testing.h"
#include "run/settings.h"

namespace vek::testing {
namespace {

using TrafficTest = ProgramTest;

// Runs the whole program in-process against a prepared hive and checks the registry calls it made.
// Each test lays out keys, sets the clock, starts the journal, calls WinMain and then takes the
// journal back. The first test compares one complete run call by call; the second replays the
// journal of many shorter or failing runs against a stack of held keys. The layout comes before
// the journal starts, so that only the run is under test.
const std::string P = kProduct, V = kProgram, L = kLastDate, E = EntryKey("2");
constexpr DWORD kRead = KEY_QUERY_VALUE;
constexpr DWORD kAll = KEY_ALL_ACCESS;

int RunProgram() {
  // Calling WinMain directly keeps the run in this process, where the test hive, clock and journal
  // are in force and the program's variables can be read afterwards. The cast is needed because
  // LPSTR points to non-const characters.
  return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT);
}

// A run that reaches the entry: five operations, each opening its chain afresh from
// HKEY_CURRENT_USER, reading only query rights except the gate, closing innermost first.
TEST_F(TrafficTest, FullRunOpensEachChainAfresh) {
  const std::uint64_t start = At(2024, 3, 2, 20);
  SetDword(kProduct, "State", 1);
  // The clock below stands at 6 March, 01:00 UTC. Day 4 is not the current day of the month in any
  // time zone, so the run goes past the gate and stamps a new Day.
  SetDword(kProgram, "Day", 4);
  SetDword(kProgram, "NoDays", 7);
  SetStartDate(start);
  AddEntry("2");
  SetNow(start + 3 * kDay + 5 * kHour);

  StartRegistryJournal();
  EXPECT_EQ(RunProgram(), 0);
  // Each row gives the function, the path of the key it acts on, the subkey or value name, the
  // rights asked for and the result. An empty path stands for HKEY_CURRENT_USER.
  const std::vector<RegistryCall> expected = {
      {"RegOpenKeyExA", "", P, kRead, ERROR_SUCCESS},
      {"RegQueryValueExA", P, "State", 0, ERROR_SUCCESS},
      {"RegCloseKey", P, "", 0, ERROR_SUCCESS},

      {"RegOpenKeyExA", "", P, kAll, ERROR_SUCCESS},
      {"RegOpenKeyExA", P, "Vek", kAll, ERROR_SUCCESS},
      {"RegQueryValueExA", V, "Day", 0, ERROR_SUCCESS},
      {"RegSetValueExA", V, "Day", 0, ERROR_SUCCESS},
      {"RegCloseKey", V, "", 0, ERROR_SUCCESS},
      {"RegCloseKey", P, "", 0, ERROR_SUCCESS},

      {"RegOpenKeyExA", "", P, kRead, ERROR_SUCCESS},
      {"RegOpenKeyExA", P, "Vek", kRead, ERROR_SUCCESS},
      {"RegOpenKeyExA", V, "LastDate", kRead, ERROR_SUCCESS},
      {"RegQueryValueExA", L, "Low", 0, ERROR_SUCCESS},
      {"RegQueryValueExA", L, "High", 0, ERROR_SUCCESS},
      {"RegCloseKey", L, "", 0, ERROR_SUCCESS},
      {"RegCloseKey", V, "", 0, ERROR_SUCCESS},
      {"RegCloseKey", P, "", 0, ERROR_SUCCESS},

      {"RegOpenKeyExA", "", P, kRead, ERROR_SUCCESS},
      {"RegOpenKeyExA", P, "Vek", kRead, ERROR_SUCCESS},
      {"RegQueryValueExA", V, "NoDays", 0, ERROR_SUCCESS},
      {"RegCloseKey", V, "", 0, ERROR_SUCCESS},
      {"RegCloseKey", P, "", 0, ERROR_SUCCESS},

      {"RegOpenKeyExA", "", P, kRead, ERROR_SUCCESS},
      {"RegOpenKeyExA", P, "Vek", kRead, ERROR_SUCCESS},
      {"RegOpenKeyExA", V, "2", kRead, ERROR_SUCCESS},
      {"RegQueryValueExA", E, "Picture", 0, ERROR_SUCCESS},
      {"RegQueryValueExA", E, "Sound", 0, ERROR_SUCCESS},
      {"RegCloseKey", E, "", 0, ERROR_SUCCESS},
      {"RegCloseKey", V, "", 0, ERROR_SUCCESS},
      {"RegCloseKey", P, "", 0, ERROR_SUCCESS},
  };
  // Comparing whole vectors makes an extra, missing or reordered call fail the test, not just a
  // wrong one.
  EXPECT_EQ(StopRegistryJournal(), expected);
  EXPECT_EQ(PicturePath, std::string("picture 2"));
}

// On every path each key that was opened is closed, innermost first, no handle is left,
// and a failed open is not closed; the switch off reads State alone.
TEST_F(TrafficTest, EveryPathClosesWhatItOpened) {
  const std::uint64_t start = At(2024, 3, 2, 20);
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; the running test is
    // passed in, so they write to the hive of the current case.
    void (*lay_out)(TrafficTest&);
    std::uint64_t now;
    // An empty hive gives 1 call, the failed open. State 0 gives 3: open, query, close. A day
    // already stamped gives 8: those 3, then two opens, the Day query and two closes, with no
    // write.
    std::size_t calls;  // 0: not checked
  } cases[] = {
      {"empty hive", [](TrafficTest&) {}, start + kDay, 1},
      {"State 0", [](TrafficTest& t) { t.SetDword(kProduct, "State", 0); }, start + kDay, 3},
      {"no Vek", [](TrafficTest& t) { t.SetDword(kProduct, "State", 1); }, start + kDay, 0},
      {"stamped today",
       [](TrafficTest& t) {
         t.SetDword(kProduct, "State", 1);
         t.SetDword(kProgram, "Day", 3);
       },
       start + kDay, 8},
      {"no LastDate",
       [](TrafficTest& t) {
         t.SetDword(kProduct, "State", 1);
         // Vek exists but holds no Day value, unlike the case above.
         t.CreateKey(kProgram);
       },
       start + kDay, 0},
      {"Low missing",
       [](TrafficTest& t) {
         t.SetDword(kProduct, "State", 1);
         // Creates the key with neither half in it, so the LastDate open can succeed while the
         // query for Low cannot.
         t.CreateKey(kLastDate);
       },
       start + kDay, 0},
      {"start date today",
       [](TrafficTest& t) {
         t.SetDword(kProduct, "State", 1);
         t.SetStartDate(At(2024, 3, 2, 20));
       },
       start + kHour, 0},
      {"entry missing",
       [](TrafficTest& t) {
         t.SetDword(kProduct, "State", 1);
         t.SetStartDate(At(2024, 3, 2, 20));
       },
       start + kDay, 0},
      {"Sound missing",
       [](TrafficTest& t) {
         t.SetDword(kProduct, "State", 1);
         t.SetStartDate(At(2024, 3, 2, 20));
         t.Set(EntryKey("0"), "Picture", Text("p"));
       },
       start + kDay, 0},
      {"read-only hive",
       [](TrafficTest& t) {
         t.SetDword(kProduct, "State", 1);
         t.SetStartDate(At(2024, 3, 2, 20));
         t.AddEntry("0");
         // Has to come last, since the layout's own writes need a writable hive.
         t.MakeHiveReadOnly();
       },
       start + kDay, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.lay_out(*this);
    SetNow(c.now);
    StartRegistryJournal();
    EXPECT_EQ(RunProgram(), 0);
    const std::vector<RegistryCall> calls = StopRegistryJournal();
    // Replays the journal as a stack. Opening the product key and then Vek holds two paths, and
    // the closes must name Vek first and the product key second.
    std::vector<std::string> open;  // the keys held, innermost last
    for (const RegistryCall& call : calls) {
      SCOPED_TRACE(::testing::PrintToString(call));
      if (call.function == "RegOpenKeyExA") {
        // A new key must be opened from the innermost one held, or from HKEY_CURRENT_USER when
        // none is held.
        EXPECT_EQ(call.key, open.empty() ? "" : open.back());
        // A failed open yields no handle, so it is not pushed, and a close recorded for it would
        // fail the checks below.
        if (call.result == ERROR_SUCCESS)
          open.push_back(call.key.empty() ? call.name : call.key + "\\" + call.name);
      } else if (call.function == "RegCloseKey") {
        // Must be fatal: back() and pop_back() on an empty vector are undefined.
        ASSERT_FALSE(open.empty());
        EXPECT_EQ(call.key, open.back());
        open.pop_back();
      } else {
        // Queries and writes may touch only the innermost key held.
        EXPECT_TRUE(!open.empty() && call.key == open.back());
      }
    }
    EXPECT_TRUE(open.empty());
    if (c.calls != 0) {
      EXPECT_EQ(calls.size(), c.calls);
    }
    // Asks the registry itself for its open handles, independently of what the journal recorded.
    EXPECT_EQ(LiveKeys(), 0u);
    // The next case needs a fresh hive, because this one keeps its layout and whatever the run
    // wrote to it.
    Reset();
  }
}

}  // namespace
}  // namespace vek::testing
