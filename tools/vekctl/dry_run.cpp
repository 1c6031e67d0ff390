// dry_run.cpp: the private copy of the hive, the runs of the program's functions on it, and
// reading the registry journal back into a Decision.
//
// The copy mirrors what vek would meet: a hive that vek could not write is copied
// read-only, so the daily gate behaves on the copy as on the original. The program's
// process-wide variables are set back to zero before every run, as at a process start.
#include "dry_run.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "failure.h"
#include "kernel/clock.h"
#include "registry/hive.h"
#include "registry/testing.h"
#include "run/daily.h"
#include "run/settings.h"
#include "settings_store.h"

namespace vekctl {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The key's last name: "Vek" for "Software\Torvelin\Quillory\Vek".
std::string_view LastName(std::string_view key) {
  const std::size_t slash = key.rfind('\\');
  return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

// Copies the SQLite database `from` to the new file `to` in one consistent read.
void CopyDatabase(const std::string& from, const std::string& to) {
  sqlite3* source = nullptr;
  sqlite3* target = nullptr;
  std::string error;
  if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(source);
  } else if (sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
             SQLITE_OK) {
    error = sqlite3_errmsg(target);
  } else {
    sqlite3_busy_timeout(source, 5000);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
      error = sqlite3_errmsg(target);
    } else {
      const int rc = sqlite3_backup_step(backup, -1);
      sqlite3_backup_finish(backup);
      if (rc != SQLITE_DONE) error = sqlite3_errstr(rc);
    }
  }
  sqlite3_close(target);
  sqlite3_close(source);
  if (!error.empty()) {
    throw Failure{"cannot read the registry file " + from + ": " + error};
  }
}

// Sets the program's process-wide variables back to their start values.
void ResetProgram() {
  std::memset(PicturePath, 0, sizeof PicturePath);
  std::memset(SoundPath, 0, sizeof SoundPath);
  DayCount = 0;
  StartDate = {};
}

// What the journal of one run says, added to `decision`.
void ReadJournal(const std::vector<vek::testing::RegistryCall>& calls, Decision& decision) {
  std::size_t start_date_done = calls.size();  // index of the High query
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const vek::testing::RegistryCall& call = calls[i];
    const LSTATUS result = call.result;
    if (call.function == "RegQueryValueExA") {
      if (SameName(call.name, "Day")) decision.stamp_reached = true;
      if (SameName(call.name, "High") && result == ERROR_SUCCESS) start_date_done = i;
      if (SameName(call.name, "NoDays")) decision.day_count_read = result;
      if (SameName(call.name, "Picture")) decision.picture_read = result;
      if (SameName(call.name, "Sound")) decision.sound_read = result;
    } else if (call.function == "RegOpenKeyExA" && SameName(LastName(call.key), ProgramKeyName)) {
      if (SameName(call.name, "LastDate")) {
        decision.start_date_key = result;
      } else {
        decision.entry = call.name;
        decision.entry_key = result;
      }
    }
  }
  decision.start_date_read = start_date_done < calls.size();
  if (decision.start_date_read) {
    decision.start_date = (std::uint64_t{StartDate.dwHighDateTime} << 32) | StartDate.dwLowDateTime;
    // After the start date, the selection's next step opens keys again, unless it ended
    // on the start date's own date.
    bool opened_after = false;
    for (std::size_t i = start_date_done; i < calls.size(); ++i) {
      if (calls[i].function == "RegOpenKeyExA") opened_after = true;
    }
    decision.start_date_today = decision.selection_ran && !opened_after;
  }
  if (decision.day_count_read == ERROR_SUCCESS) decision.day_count = DayCount;
  decision.picture.assign(PicturePath, strnlen(PicturePath, sizeof PicturePath));
  decision.sound.assign(SoundPath, strnlen(SoundPath, sizeof SoundPath));
}

}  // namespace

DryRun::DryRun() {
  vek::registry::Hive& hive = vek::registry::Hive::Get();
  source_ = hive.Path();
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "vekctl-XXXXXX";
  std::string pattern = base.string();
  if (!mkdtemp(pattern.data())) throw Failure{"cannot make a temporary folder"};
  folder_ = pattern;
  const std::string copy = folder_ + "/registry.sqlite3";

  struct stat st {};
  exists_ = !source_.empty() && stat(source_.c_str(), &st) == 0;
  try {
    if (exists_) {
      if (!S_ISREG(st.st_mode)) throw Failure{"the registry " + source_ + " is not a file"};
      CopyDatabase(source_, copy);
      // Read-only as the layer judges it: the owner's write bit, or no way to write at all.
      read_only_ = (st.st_mode & S_IWUSR) == 0 || access(source_.c_str(), W_OK) != 0;
      if (read_only_) chmod(copy.c_str(), 0400);
    }
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw;
  }
  hive.UsePath(copy);
}

DryRun::~DryRun() {
  vek::registry::Hive::Get().UsePath(std::nullopt);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

template <typename Steps>
Decision DryRun::Run(std::uint64_t at, Steps steps) {
  Decision decision;
  ResetProgram();
  vek::kernel::SetClock(at);
  vek::testing::StartRegistryJournal();
  steps(decision);
  const std::vector<vek::testing::RegistryCall> calls = vek::testing::StopRegistryJournal();
  vek::kernel::UseRealClock();
  ReadJournal(calls, decision);
  return decision;
}

Decision DryRun::Start(std::uint64_t at) {
  // The gates of WinMain, in its order.
  return Run(at, [](Decision& d) {
    d.state = ReadState();
    if (d.state != 1) return;
    d.daily_gate_ran = true;
    d.new_day = CheckAndStampDay() != 0;
    if (!d.new_day) return;
    d.selection_ran = true;
    d.shows = SelectTodaysEntry() != 0;
  });
}

Decision DryRun::FirstStartOfDay(std::uint64_t at) {
  if (!read_only_) DeleteStamp();
  return Start(at);
}

Decision DryRun::Choose(std::uint64_t at) {
  return Run(at, [](Decision& d) {
    d.selection_ran = true;
    d.shows = SelectTodaysEntry() != 0;
  });
}

Decision DryRun::Entry(int number) {
  return Run(0, [number](Decision& d) {
    d.selection_ran = true;
    d.shows = ReadEntryFiles(number) != 0;
  });
}

}  // namespace vekctl
