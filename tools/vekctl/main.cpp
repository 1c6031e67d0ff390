// main.cpp: vekctl's command line: the usage text, reading the arguments, and the commands
// that change the settings (schedule, add, remove, on, off, again) or list them; status,
// plan and preview live in report.cpp and preview.cpp.
//
// Exit codes: 0 done (status: a popup would show), 1 refused or, for status, no popup,
// 2 a usage or system error. Errors go to stderr; changes are quiet unless --verbose.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "media_check.h"
#include "preview.h"
#include "report.h"
#include "settings_store.h"
#include "time_text.h"

namespace vekctl {
namespace {

// Run prints this on stdout for -h and --help. The default of 14 days stands again as a literal in
// Plan and in Schedule, so a change to it has to be made in all three places.
constexpr const char* kUsage = R"(Usage: vekctl COMMAND [OPTION...]
Sets up vek, which shows one picture with its sound at the first login of each day, and
tells what it will show and why.

Looking:
  status [--at TIME]           what vek would do at TIME (default: now), step by step;
                               exit status 0 when a popup would show, 1 when not
  plan [--from DATE] [--days N]
                               what the first start of each day shows, from DATE
                               (default: today) for N days (default: 14)
  list                         the entries: number, picture, sound
  preview [N]                  shows entry N (default: today's) now, with its sound,
                               without using up the day

Changing:
  add PICTURE SOUND [PICTURE SOUND...]
                               appends entries: a bitmap (.bmp) and a wave sound (.wav)
  remove N                     removes entry N; the entries after it move up one place
  schedule --first-day DATE    entry 0 shows on DATE, entry 1 the day after, and so on
  schedule --start TIME        sets the start date itself (entry 0 shows 24 hours later)
  on | off                     turns vek on or off
  again                        lets the next start today show the popup again

Options:
  --days N (schedule)          how many days of the plan to print (default: 14)
  -v, --verbose                say what was written
  -h, --help                   show this help and exit
  --version                    show the version and exit

Dates and times are ISO 8601 and vek counts in UTC: DATE is 2026-12-24 (a UTC day);
TIME is 2026-12-24T08:00:00Z, or with an offset, 2026-12-24T09:00+01:00.
The settings live in $VEK_REGISTRY, else ~/.config/vek/registry.sqlite3.
)";

// A usage error: the message, a pointer to --help, exit code 2.
[[noreturn]] void Usage(const std::string& message) {
  // The hint is part of the message itself, so main prints it as a second line, below the one that
  // carries the "vekctl: " prefix.
  throw Failure{message + "\nTry 'vekctl --help' for more information.", 2};
}

// Run sets this while it sorts the words, before it calls a command, so -v works before or after
// the command's name. Say reads it.
bool verbose = false;  // --verbose: say what was written

// The command's arguments: options with values, and the rest in order.
class Arguments {
 public:
  Arguments(const std::string& command, std::vector<std::string> items)
      : command_(command), items_(std::move(items)) {}

  // The value of `--name VALUE` or `--name=VALUE`, taken out of the list.
  std::optional<std::string> Take(const std::string& name) {
    // The first match wins. A second copy of the same option stays in the list, and Rest later
    // refuses it as unknown.
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i] == name) {
        // The next word is taken as the value whatever it looks like: in "--from --days 3" the
        // value of --from is "--days", and the leftover 3 is then one argument too many.
        if (i + 1 == items_.size()) Usage(command_ + ": " + name + " needs a value");
        std::string value = items_[i + 1];
        items_.erase(items_.begin() + static_cast<long>(i), items_.begin() + static_cast<long>(i) + 2);
        return value;
      }
      // rfind with position 0 tests only the start of the word. "--days=7" yields "7", and
      // "--days=" yields an empty value, which Number refuses.
      if (items_[i].rfind(name + "=", 0) == 0) {
        std::string value = items_[i].substr(name.size() + 1);
        items_.erase(items_.begin() + static_cast<long>(i));
        return value;
      }
    }
    return std::nullopt;
  }

  // What is left once the options are taken: plain words, none of them an option.
  const std::vector<std::string>& Rest(std::size_t most) const {
    // Call this after every Take, because an option still in the list counts as unknown. A dash
    // followed by a digit passes as a number, so that "preview -1" reaches Number; a lone "-"
    // passes as a plain word. The cast is needed because isdigit is undefined for negative char
    // values.
    for (const std::string& item : items_) {
      const bool number =
          item.size() > 1 && item[0] == '-' && std::isdigit(static_cast<unsigned char>(item[1]));
      if (item.size() > 1 && item[0] == '-' && !number) {
        Usage(command_ + ": unknown option '" + item + "'");
      }
    }
    if (items_.size() > most) Usage(command_ + ": too many arguments");
    // The reference points into this object, so it is good only while the Arguments lives; the
    // commands take theirs by value and keep it until they return.
    return items_;
  }

 private:
  std::string command_;             // for messages
  std::vector<std::string> items_;  // what is not yet taken
};

// Accepts a decimal number that fills the whole text and lies within low and high, both included.
// strtoll reports overflow only through errno, which is why errno is cleared first. The empty text
// needs its own test, since end then points at the terminator just as it does after a good number;
// "3x" fails because end stops at the x.
long long Number(const std::string& text, const std::string& what, long long low, long long high) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
    Usage(what + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
          ", not '" + text + "'");
  }
  return value;
}

// Turns a time given for an option into a count, or ends the command with exit code 2 and a
// message that names the option.
std::uint64_t Instant(const std::string& text, const std::string& option) {
  std::string why;
  const auto count = ParseDateTime(text, true, &why);
  if (!count) Usage(option + ": " + why);
  return *count;
}

// A path as vek should store it: absolute, so that it does not depend on the folder vek
// starts in. "." steps are dropped; ".." steps are kept, since a link may lie before them.
std::string Absolute(const std::string& path) {
  // The error_code overload reports trouble without throwing its own exception, so the user gets a
  // Failure that names the path. The file need not exist for this step.
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) throw Failure{"cannot tell the full path of " + path + ": " + error.message()};
  bool up = false;
  for (const auto& part : full) up = up || part == "..";
  // Normalising would turn /a/link/../b into /a/b, which is another file when link leads
  // elsewhere. One ".." anywhere therefore leaves the whole path as absolute() gave it.
  return (up ? full : full.lexically_normal()).string();
}

void Say(const std::string& line) {
  if (verbose) std::cout << line << "\n";
}

// ---- The commands ----

int Status(Arguments args) {
  // Options are taken first, so that Rest(0) can report whatever remains as unknown or as too
  // much. The other commands that have options keep the same order.
  const auto at = args.Take("--at");
  args.Rest(0);
  // The result of PrintStatus becomes the exit status: 0 when a popup would show, 1 when not.
  return PrintStatus(at ? Instant(*at, "--at") : Now());
}

int Plan(Arguments args) {
  const auto from = args.Take("--from");
  const auto days = args.Take("--days");
  args.Rest(0);
  // PrintPlan rounds the time down to the start of its UTC day, so a time of day given to --from
  // does not shift the plan.
  PrintPlan(from ? Instant(*from, "--from") : Now(),
            days ? static_cast<int>(Number(*days, "--days", 1, 3660)) : 14);
  return 0;
}

int Schedule(Arguments args) {
  const auto first_day = args.Take("--first-day");
  const auto start = args.Take("--start");
  const auto days = args.Take("--days");
  args.Rest(0);
  // The two are equal when both options are given and also when neither is, so one test refuses
  // both cases.
  if (first_day.has_value() == start.has_value()) {
    Usage("schedule: give either --first-day DATE or --start TIME");
  }
  std::uint64_t count = 0;
  if (first_day) {
    const auto date = ParseDate(*first_day);
    if (!date) Usage("schedule: --first-day takes a UTC date such as 2026-12-24, not '" + *first_day + "'");
    // Counts are unsigned and begin at 1601-01-01, so taking a day from anything smaller than one
    // day would wrap to a huge value. The earliest date that passes, 1601-01-02, gives a count of
    // 0.
    if (*date < kUnitsPerDay) Usage("schedule: --first-day must lie after 1601-01-01");
    // vek shows nothing on the start date's own day and entry 0 one day later. For --first-day
    // 2026-12-24 the stored start is therefore 2026-12-23T00:00:00Z.
    count = *date - kUnitsPerDay;  // 00:00 UTC of the day before
  } else {
    std::string why;
    const auto instant = ParseDateTime(*start, false, &why);
    if (!instant) Usage("schedule: --start: " + why);
    count = *instant;
  }
  WriteStartDate(count);
  char halves[64];
  // LastDate holds the 64-bit count as two 32-bit halves. The first cast keeps the low 32 bits:
  // 0x0000000100000002 prints as Low 0x00000002, High 0x00000001.
  std::snprintf(halves, sizeof halves, "Low 0x%08x, High 0x%08x", static_cast<unsigned>(count),
                static_cast<unsigned>(count >> 32));
  std::cout << "Start date set to " << FormatDateTime(count) << " (LastDate " << halves << ").\n";
  // One day after the start is the day entry 0 first shows, whichever option was given, so the
  // plan begins there and leaves out the empty start day.
  PrintPlan(count + kUnitsPerDay, days ? static_cast<int>(Number(*days, "--days", 1, 3660)) : 14);
  return 0;
}

int Add(Arguments args) {
  // SIZE_MAX means no upper limit; the test for complete pairs follows.
  const std::vector<std::string>& files = args.Rest(SIZE_MAX);
  if (files.empty() || files.size() % 2 != 0) {
    Usage("add: give the files in pairs: PICTURE SOUND [PICTURE SOUND...]");
  }
  // Pairs are collected here and handed to AppendEntries in one call after the loop, so a bad file
  // in a later pair ends the command before the earlier pairs are stored.
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::size_t i = 0; i < files.size(); i += 2) {
    const std::string picture = Absolute(files[i]);
    const std::string sound = Absolute(files[i + 1]);
    for (const std::string* path : {&picture, &sound}) {
      // The length is measured in bytes on the absolute path, so a short relative name in a deep
      // folder can still be refused. 259 bytes pass and 260 do not.
      if (path->size() > 259) {
        throw Failure{"cannot add " + *path + ": the path is longer than the 259 characters vek reads", 1};
      }
    }
    if (const FileCheck check = CheckPicture(picture); !check.usable) {
      throw Failure{"cannot add the picture " + picture + ": it " + check.text + "; nothing was added", 1};
    }
    if (const FileCheck check = CheckSound(sound); !check.usable) {
      throw Failure{"cannot add the sound " + sound + ": it " + check.text + "; nothing was added", 1};
    }
    entries.emplace_back(picture, sound);
  }
  // The call returns the number of the first new entry, and the rest count on from it: with first
  // 3 and two pairs, the messages name entries 3 and 4.
  const DWORD first = AppendEntries(entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Say("added entry " + std::to_string(first + i) + ": " + entries[i].first + ", " + entries[i].second);
  }
  return 0;
}

int Remove(Arguments args) {
  const std::vector<std::string>& rest = args.Rest(1);
  if (rest.empty()) Usage("remove: which entry? Give its number (see vekctl list)");
  // Rest lets "-1" through as a number, and the lower bound of 0 turns it away here. The upper
  // bound keeps the number within int, the type ReadEntryFiles is run with in DryRun::Entry.
  const auto number = static_cast<DWORD>(Number(rest[0], "remove: N", 0, INT_MAX));
  RemoveEntry(number);
  Say("removed entry " + rest[0]);
  return 0;
}

int List(Arguments args) {
  args.Rest(0);
  const std::vector<Entry> entries = ReadEntries();
  // The hint goes to a terminal only, so a script that reads the output gets no lines for an empty
  // list.
  if (entries.empty() && isatty(STDOUT_FILENO)) {
    std::cout << "No entries yet; add some with: vekctl add PICTURE SOUND\n";
  }
  for (const Entry& entry : entries) {
    // A missing path is replaced by a phrase, which keeps three tab-separated columns on every
    // line.
    std::cout << entry.number << "\t" << entry.picture.value_or("(no picture)") << "\t"
              << entry.sound.value_or("(no sound)") << "\n";
  }
  return 0;
}

// Run passes 1 for on and 0 for off; the reports treat any state other than 1 as off.
int Switch(Arguments args, DWORD state) {
  args.Rest(0);
  WriteSwitch(state);
  Say(state ? "State set to 1: vek is on" : "State set to 0: vek is off");
  return 0;
}

int Again(Arguments args) {
  args.Rest(0);
  // Without the stamp the daily gate no longer holds the start back, but the switch and the entry
  // selection still decide whether a popup comes.
  DeleteStamp();
  Say("the day stamp Day is deleted: the next start shows the popup");
  return 0;
}

int PreviewCommand(Arguments args) {
  const std::vector<std::string>& rest = args.Rest(1);
  if (rest.empty()) return Preview(std::nullopt);
  // Negative numbers are allowed because vek itself can look for entry -1, as status explains;
  // Preview then says whether such an entry exists.
  return Preview(static_cast<int>(Number(rest[0], "preview: N", INT_MIN, INT_MAX)));
}

int Run(const std::vector<std::string>& all) {
  std::vector<std::string> words;
  // This pass looks at every word before a command is chosen. Help or version therefore ends the
  // run even after a command's name, and "remove 2 --help" removes nothing.
  for (const std::string& word : all) {
    if (word == "-h" || word == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (word == "--version") {
      std::cout << "vekctl (vek) " VEK_VERSION "\n";
      return 0;
    }
    if (word == "-v" || word == "--verbose") {
      // The word is not copied to words, since Rest would refuse it as an unknown option.
      verbose = true;
    } else {
      words.push_back(word);
    }
  }
  if (words.empty()) Usage("no command given");
  const std::string command = words[0];
  // Skipping the first word is valid because an empty list has already ended in Usage above.
  Arguments args(command, std::vector<std::string>(words.begin() + 1, words.end()));
  if (command == "status") return Status(std::move(args));
  if (command == "plan") return Plan(std::move(args));
  if (command == "schedule") return Schedule(std::move(args));
  if (command == "add") return Add(std::move(args));
  if (command == "remove") return Remove(std::move(args));
  if (command == "list") return List(std::move(args));
  if (command == "on") return Switch(std::move(args), 1);
  if (command == "off") return Switch(std::move(args), 0);
  if (command == "again") return Again(std::move(args));
  if (command == "preview") return PreviewCommand(std::move(args));
  // Usage never returns, so the function needs no return value here.
  Usage("unknown command '" + command + "'");
}

}  // namespace
}  // namespace vekctl

int main(int argc, char** argv) {
  try {
    return vekctl::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const vekctl::Failure& failure) {
    // Output already printed, such as Schedule's confirmation, is flushed first so that it comes
    // before the message when both go to the same terminal.
    std::cout.flush();
    std::cerr << "vekctl: " << failure.message << "\n";
    return failure.exit_code;
  } catch (const std::exception& error) {
    // Failure does not derive from std::exception, so it has its own handler above; errors thrown
    // by the standard library land here and count as system errors.
    std::cerr << "vekctl: " << error.what() << "\n";
    return 2;
  }
}
