// dry_run.h: what vek does at a given time, found by running the program's own functions
// (ReadState, CheckAndStampDay, SelectTodaysEntry, ReadEntryFiles) on a private copy of the
// user's hive with the clock held at that time. The user's hive is only read, once, when
// the copy is made; the registry journal tells which keys and values the program reached.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vekctl {

// What one run did.
struct Decision {
  DWORD state = 0;                        // what ReadState returned
  bool daily_gate_ran = false;            // State was 1, so CheckAndStampDay ran
  bool new_day = false;                   // ... and let the run through
  bool stamp_reached = false;             // ... having opened the stamp's keys for writing
  bool selection_ran = false;             // SelectTodaysEntry (or ReadEntryFiles) ran
  bool shows = false;                     // it chose an entry and read both its paths
  std::optional<LSTATUS> start_date_key;  // opening LastDate, when tried
  bool start_date_read = false;           // Low and High were both read
  std::uint64_t start_date = 0;           // StartDate, when read
  bool start_date_today = false;          // the selection stopped on the start date's date
  std::optional<LSTATUS> day_count_read;  // the NoDays query, when made
  DWORD day_count = 0;                    // DayCount, when read
  std::optional<std::string> entry;       // the entry subkey opened below Vek, as named
  LSTATUS entry_key = ERROR_SUCCESS;      // ... and how its opening went
  std::optional<LSTATUS> picture_read;    // the Picture query, when made
  std::optional<LSTATUS> sound_read;      // the Sound query, when made
  std::string picture;                    // PicturePath afterwards
  std::string sound;                      // SoundPath afterwards
};

class DryRun {
 public:
  // Copies the user's hive (with SQLite's backup, a consistent snapshot) into a private
  // temporary folder and points the registry there. Throws Failure when the hive cannot be
  // read.
  DryRun();
  ~DryRun();
  DryRun(const DryRun&) = delete;
  DryRun& operator=(const DryRun&) = delete;

  const std::string& hive() const { return source_; }  // the user's hive file
  bool hive_exists() const { return exists_; }
  bool hive_read_only() const { return read_only_; }

  // A start of vek at `at`, on the copy as it stands (a run that passes the daily gate
  // stamps the copy, as vek would stamp the hive).
  Decision Start(std::uint64_t at);
  // As Start, after removing the copy's stamp: the first start of that day.
  Decision FirstStartOfDay(std::uint64_t at);
  // The entry selection alone, at `at`: the entry the day's first start would show.
  Decision Choose(std::uint64_t at);
  // ReadEntryFiles(number) alone: the paths of that entry.
  Decision Entry(int number);

 private:
  template <typename Steps>
  Decision Run(std::uint64_t at, Steps steps);

  std::string source_;      // the user's hive
  std::string folder_;      // the private folder
  bool exists_ = false;     // the user's hive file exists
  bool read_only_ = false;  // ... and vek could not write it
};

}  // namespace vekctl
