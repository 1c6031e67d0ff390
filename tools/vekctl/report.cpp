// report.cpp: turning Decisions into plain words. Nothing here decides what vek shows: every
// verdict comes from a run of the program's functions; this file only names what the run
// reached and where it stopped, and checks the files and devices the chosen entry needs.
//
// Divided into: values in words; one run's outcome in short; status; plan.
#include "report.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "devices.h"
#include "dry_run.h"
#include "media_check.h"
#include "settings_store.h"
#include "time_text.h"

namespace vekctl {
namespace {

// ---- Values in words ----

// A stored value as a user would say it: "1", "not set", "the text \"1\"".
std::string Spoken(const std::optional<StoredValue>& value) {
  // The text keeps the stored type visible, because a value of the wrong type can look right to
  // the user who wrote it.
  if (!value) return "not set";
  if (value->type == REG_DWORD && value->bytes.size() == 4) {
    DWORD number = 0;
    // The bytes are stored lowest first, so the loop starts at the highest: 0c 01 00 00 becomes
    // 0x0000010c, which prints as 268.
    for (int i = 3; i >= 0; --i) number = (number << 8) | value->bytes[static_cast<std::size_t>(i)];
    return std::to_string(number);
  }
  if (value->type == REG_SZ || value->type == REG_EXPAND_SZ) {
    std::string text(value->bytes.begin(), value->bytes.end());
    // The text ends at its first NUL. When there is none, find returns npos and substr keeps
    // everything.
    return "the text \"" + text.substr(0, text.find('\0')) + "\" (not a number)";
  }
  // A REG_DWORD that is not exactly four bytes long also ends here, described by its size and
  // type.
  return "stored as " + std::to_string(value->bytes.size()) + " bytes of type " +
         std::to_string(value->type) + " (not a REG_DWORD number)";
}

// Only an empty path gets quotation marks, so that it stays visible in the line; other paths are
// returned as they are.
std::string Quoted(const std::string& path) { return path.empty() ? "\"\"" : path; }

// Why a path vek read cannot be used, or "" when it can.
std::string PathTrouble(std::optional<LSTATUS> read, const char* what) {
  // An empty optional means the query was never made, which differs from a query that failed. It
  // must be tested first, as the lines below dereference it.
  if (!read) return std::string("its ") + what + " was not read";
  if (*read == ERROR_FILE_NOT_FOUND) return std::string("it has no ") + what + " value";
  if (*read == ERROR_MORE_DATA) {
    return std::string("its ") + what + " is longer than the 259 characters vek reads";
  }
  if (*read != ERROR_SUCCESS) return std::string("its ") + what + " cannot be read";
  return "";
}

// Why the selection found nothing to show (the run reached it and it returned 0).
std::string SelectionStop(const Decision& d) {
  // The tests follow the order of the selection's own steps, so the first that matches is where it
  // stopped. Call this only for a run that reached the selection and shows nothing; the last line
  // would otherwise blame an entry that is fine.
  if (!d.start_date_key || *d.start_date_key != ERROR_SUCCESS) {
    return "no start date is stored";
  }
  if (!d.start_date_read) return "the start date is incomplete (LastDate lacks Low or High)";
  if (d.start_date_today) return "it is the start date's own day";
  if (!d.entry) return "no entry was looked for";
  if (d.entry_key != ERROR_SUCCESS) return "entry " + *d.entry + " does not exist";
  // The picture's trouble hides the sound's, so an entry that lacks both values is reported as
  // having no Picture value.
  std::string trouble = PathTrouble(d.picture_read, "Picture");
  if (trouble.empty()) trouble = PathTrouble(d.sound_read, "Sound");
  // Both queries succeeded and still nothing is shown, which leaves a path without a terminator in
  // its buffer.
  if (trouble.empty()) trouble = "its Picture or Sound fills 260 bytes without an end";
  return "entry " + *d.entry + " cannot be used: " + trouble;
}

// ---- One run's outcome in short ----

// A file problem in a few words, or "" when the file is usable; checks are remembered.
class FileNotes {
 public:
  // Pictures and sounds have separate maps because the same path can be usable as one and not as
  // the other.
  std::string Picture(const std::string& path) { return Note(pictures_, path, true); }
  std::string Sound(const std::string& path) { return Note(sounds_, path, false); }

 private:
  std::string Note(std::map<std::string, FileCheck>& seen, const std::string& path, bool picture) {
    // A plan names the same few files on many days, and each check opens and reads a file.
    // Remembering the answer means one check per path and kind, so a file changed while the plan
    // is printed keeps its first verdict.
    auto it = seen.find(path);
    if (it == seen.end()) {
      it = seen.emplace(path, picture ? CheckPicture(path) : CheckSound(path)).first;
    }
    return it->second.usable ? "" : it->second.text;
  }

  std::map<std::string, FileCheck> pictures_;  // checked pictures, by path
  std::map<std::string, FileCheck> sounds_;    // checked sounds, by path
};

std::string Outcome(const Decision& d, FileNotes& notes) {
  // The tests keep the program's order: switch, daily gate, selection. Each later one has meaning
  // only when the earlier ones passed, and the entry is dereferenced only after shows is known to
  // be true.
  if (d.state != 1) return "nothing (the switch is off)";
  if (!d.new_day) return "nothing (already shown that day)";
  if (!d.shows) return "nothing (" + SelectionStop(d) + ")";
  std::string line = "entry " + *d.entry + ": " + Quoted(d.picture) + ", " + Quoted(d.sound);
  if (const std::string bad = notes.Picture(d.picture); !bad.empty()) {
    line += " [picture " + bad + "]";
  }
  if (const std::string bad = notes.Sound(d.sound); !bad.empty()) line += " [sound " + bad + "]";
  return line;
}

// ---- Status ----

struct Line {
  std::string label;  // the step
  std::string text;   // what happened there
};

void Print(const std::vector<Line>& lines) {
  for (const Line& line : lines) std::cout << "  " << line.label << line.text << "\n";
}

// The day starts at the ninth character of a date such as 2026-12-05. stoi drops the leading zero,
// so "05" becomes 5 and reads like the stamp's number beside it.
std::string DayOfMonth(std::uint64_t at) { return std::to_string(std::stoi(FormatDate(at).substr(8))); }

// The file lines of an entry; false when either file is unusable.
bool DescribeFiles(const Decision& d, std::vector<Line>& lines, vek::drivers::AudioFormat* format) {
  // vekctl add stores absolute paths, so this note concerns entries that were written in some
  // other way.
  auto relative = [](const std::string& path) {
    return !path.empty() && path.front() != '/'
               ? " (a relative path: vek looks for it from the folder it starts in, which "
                 "for a login is usually the home folder)"
               : "";
  };
  // Both files are checked even when the picture is bad, so that status reports every problem at
  // once.
  const FileCheck picture = CheckPicture(d.picture);
  const FileCheck sound = CheckSound(d.sound, format);
  auto text = [](const std::string& path, const FileCheck& check) {
    // A usable file reads "/p/a.bmp: 640x480, ...", while a bad one reads as a sentence, "/p/a.bmp
    // is missing (...)", since the texts of failed checks begin with a verb.
    return Quoted(path) + (check.usable ? ": " : " ") + check.text;
  };
  lines.push_back({"  picture    ", text(d.picture, picture) + relative(d.picture)});
  lines.push_back({"  sound      ", text(d.sound, sound) + relative(d.sound)});
  return picture.usable && sound.usable;
}

}  // namespace

int PrintStatus(std::uint64_t at) {
  DryRun run;
  // State and Day are read after DryRun has pointed the registry at the copy and before Start. A
  // run that passes the gate stamps the copy, and the lines below must show the stamp as it stood
  // before that.
  const std::optional<StoredValue> state = ReadValue(ProductKey(), "State");
  const std::optional<StoredValue> stamp = ReadValue(ProgramKey(), "Day");
  const Decision d = run.Start(at);

  std::vector<Line> lines;
  // The first stop gives the verdict. A step that stops the run keeps the later ones from running,
  // and the display and sound checks at the end fill it only while it is still empty.
  std::string verdict;  // why nothing shows, or "" when the popup shows
  if (!run.hive_exists()) {
    lines.push_back({"registry   ", Quoted(run.hive()) + " does not exist yet: vek finds no settings there "
                                                         "(vekctl add and schedule make it)"});
  }

  // The switch.
  if (d.state == 1) {
    // What ReadState returned decides; the stored value read above serves only to put the reason
    // into words.
    lines.push_back({"switch     ", "State is 1: on"});
  } else {
    lines.push_back({"switch     ",
                     "State is " + Spoken(state) + ": off, so vek stops here (turn it on with: vekctl on)"});
    verdict = "the switch is off";
  }

  // The daily gate.
  if (d.daily_gate_ran) {
    const std::string today = "today is day " + DayOfMonth(at) + " of the month (UTC)";
    std::string stamp_text = Spoken(stamp);
    // Bytes 2 and 3 are the upper half of the number. A stamp of 05 00 01 00 is 65541 in full, but
    // its low 16 bits are 5, so it matches the fifth of the month; the note explains a match that
    // the full number would hide.
    if (stamp && stamp->type == REG_DWORD && stamp->bytes.size() == 4 &&
        (stamp->bytes[2] != 0 || stamp->bytes[3] != 0)) {
      stamp_text += " (vek compares only its low 16 bits, " +
                    std::to_string(stamp->bytes[0] | stamp->bytes[1] << 8) + ")";
    }
    // This comes before the new_day test because such a run is let through as well, and would
    // otherwise be reported as having written the stamp.
    if (!d.stamp_reached) {
      lines.push_back({"once a day ",
                       today + "; vek cannot write its day stamp (" +
                           (run.hive_read_only() ? "the registry is read-only" : "the key Vek is missing") +
                           "), so this gate lets every start through"});
    } else if (d.new_day) {
      lines.push_back({"once a day ", today + " and the stamp Day is " + stamp_text +
                                          ": the first start today, so vek writes Day " + DayOfMonth(at) +
                                          " and goes on"});
    } else {
      lines.push_back({"once a day ", today + " and the stamp Day is " + stamp_text +
                                          ": today's popup was already shown (or its day used "
                                          "up), so vek stops here. Show it again today with: "
                                          "vekctl again"});
      verdict = "it already ran today";
    }
  }

  // The selection.
  vek::drivers::AudioFormat format;
  // This stays false when the selection never ran or chose nothing, so the final test cannot pass
  // by accident.
  bool files_usable = false;
  if (d.selection_ran) {
    if (d.start_date_read) {
      // Counts are unsigned, so the smaller is always taken from the larger, and the word "before"
      // or "after" carries the sign.
      const std::string when = d.start_date <= at ? FormatSpan(at - d.start_date) + " before"
                                                  : FormatSpan(d.start_date - at) + " after";
      std::string text = FormatDateTime(d.start_date) + ", " + when + " this time";
      if (d.start_date <= at) {
        // The division drops the remainder: 47 hours after the start date is 1 whole day. A start
        // date still ahead gets no such count.
        const std::uint64_t whole = (at - d.start_date) / kUnitsPerDay;
        text += " (" + std::to_string(whole) + (whole == 1 ? " whole day)" : " whole days)");
      }
      lines.push_back({"start date ", text});
    }
    if (d.start_date_today) {
      lines.push_back({"           ",
                       "today (UTC) is the start date's own day: vek shows "
                       "nothing on it"});
    }
    if (d.day_count_read) {
      lines.push_back({"entries    ", *d.day_count_read == ERROR_SUCCESS
                                          ? "NoDays is " + std::to_string(d.day_count)
                                          : "NoDays cannot be read, so vek takes entry 0"});
    }
    if (d.entry) {
      std::string text = "entry " + *d.entry;
      // With a start date of 23 December 18:00 UTC, a start on 24 December at 08:00 falls on
      // another date but only 14 hours later, so no whole day has passed and vek looks for -1.
      if (*d.entry == "-1") {
        text +=
            " (vek looks for entry -1 when less than a whole day has passed since a start "
            "date on an earlier date; a start date at 00:00 UTC avoids it: vekctl "
            "schedule --first-day DATE)";
      }
      if (d.entry_key != ERROR_SUCCESS) {
        text += ", which does not exist";
      }
      lines.push_back({"chosen     ", text});
    }
    if (d.shows) {
      // This call also fills format, which the sound device probe below uses.
      files_usable = DescribeFiles(d, lines, &format);
      if (!files_usable) verdict = "entry " + *d.entry + " has a file vek cannot use";
    } else {
      verdict = SelectionStop(d);
      if (d.entry) verdict += "; the day is used up all the same";
    }
  }

  // What the popup needs to come up.
  const Reach display = ProbeDisplay();
  // Both probes run even when nothing would show, so their lines always appear. If no usable sound
  // was described, format still has its initial contents.
  const Reach sound = ProbeSoundDevice(format);
  lines.push_back({"display    ", display.text});
  lines.push_back({"sound      ", sound.text});
  if (verdict.empty() && !display.ok) verdict = "the display cannot be reached";
  if (verdict.empty() && !sound.ok) verdict = "no sound device can be opened";

  // These conditions decide the result and the exit status; verdict only words the reason.
  const bool shows = d.shows && files_usable && display.ok && sound.ok;
  // The answer is printed ahead of the steps that led to it, which is why they were gathered in
  // lines instead of being printed as they were found.
  std::cout << "At " << FormatDateTime(at) << " vek would "
            << (shows ? "show entry " + *d.entry : "show nothing: " + verdict) << ".\n";
  Print(lines);
  return shows ? 0 : 1;
}

void PrintPlan(std::uint64_t from, int days) {
  DryRun run;
  FileNotes notes;
  bool switched_off = false;  // some day found the switch off
  // Rounds down to 00:00 UTC, so 2026-12-24T08:00:00Z starts the plan at the beginning of 24
  // December.
  const std::uint64_t first = from - from % kUnitsPerDay;
  std::cout << "What the first start of vek shows each day (UTC dates):\n";
  for (int i = 0; i < days; ++i) {
    const std::uint64_t day = first + static_cast<std::uint64_t>(i) * kUnitsPerDay;
    // Each run that passes the gate stamps the shared copy. Removing the stamp first lets every
    // day, and the second run of the same day below, be judged as a first start.
    const Decision early = run.FirstStartOfDay(day);
    std::string line = Outcome(early, notes);
    // A start date at another time of day than 00:00 changes the entry at that time.
    if (early.start_date_read && early.start_date % kUnitsPerDay != 0) {
      // With a start date of 23 December 18:00, 25 December at 00:00 is 30 hours later, one whole
      // day, and at 18:00 it is 48 hours later, two whole days. The entry can therefore change at
      // 18:00.
      const std::uint64_t turn = day + early.start_date % kUnitsPerDay;
      const std::string late = Outcome(run.FirstStartOfDay(turn), notes);
      // The finished texts are compared, so a day gets a second half only when the user would see
      // a difference.
      if (late != line) {
        line = "before " + FormatTimeOfDay(turn) + " UTC, " + line + "; from then, " + late;
      }
    }
    std::cout << "  " << FormatDate(day) << " " << FormatWeekday(day) << "  " << line << "\n";
    // The hint is remembered here and printed once, below the table, instead of on every day.
    switched_off = switched_off || early.state != 1;
  }
  if (switched_off) std::cout << "The switch is off: vekctl on turns vek on.\n";
}

}  // namespace vekctl
