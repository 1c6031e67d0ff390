// vek_process.h: build/vek and build/vek-reg run as a user runs them, from a test: in a
// folder of the test's own with a home folder and a hive path in it, with a clean
// environment, output caught, and each run bounded in time so that a hang shows as one.
//
//   vek::testing::VekFolder folder("MyTest");           // fresh /tmp folder, removed at the end
//   folder.Import(reg_file_bytes);                 // a hive holding just that .reg file
//   vek::testing::Outcome run = folder.RunVek("2024-03-05 12:00:00");
//   vek::testing::Outcome query = folder.VekReg({"query", "HKCU\\Software"});
//   std::optional<std::string> day = folder.Day(); // "REG_DWORD 0x5", or nothing
//
// A test that watches a program while it runs starts it instead of running it:
//
//   vek::testing::Child child = folder.Start({"faketime", "-f", utc, (vek::testing::BuildDir() /
//   "vek").string()},
//                                       {"SDL_AUDIODRIVER=no-such-driver", "DISPLAY"});
//   while (child.Running() && ...) { /* look at what it does */ }
//   vek::testing::Outcome run = child.Finish();         // kills it first if it still runs
//
// Link the static library vek_test_process (tests/support/CMakeLists.txt) and make the
// test depend on the vek and vek-reg targets; the binaries are found through VEK_BUILD_DIR.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vek::testing {

struct Outcome {
  int exit_code = -1;  // the exit status; -1 when the process did not exit by itself
  bool hung = false;   // killed because it still ran when it was finished or timed out
  std::string out;     // what it wrote to stdout
  std::string err;     // what it wrote to stderr
};

// The whole of a file's bytes ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

// Where build/vek and build/vek-reg are: VEK_BUILD_DIR, else the current folder.
std::filesystem::path BuildDir();

// A program started by VekFolder::Start, in a process group of its own, its output going
// to files of the folder that are removed when the child is finished or destroyed.
class Child {
 public:
  Child(pid_t pid, std::filesystem::path out, std::filesystem::path err);
  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();  // kills it and whatever it started if it still runs

  // Whether it still runs; notes its end when it has ended.
  bool Running();
  // Its outcome; when it still runs, it and whatever it started are killed first (`hung`).
  Outcome Finish();
  // Waits up to `limit` for it to end, then finishes it.
  Outcome Wait(std::chrono::milliseconds limit);
  // Sends `signal` to it and whatever it started.
  void Signal(int signal);

 private:
  void Kill();

  pid_t pid_ = -1;                   // the process, -1 once finished
  std::optional<int> status_;        // its wait status, once it has ended
  std::filesystem::path out_, err_;  // the files its stdout and stderr go to
};

class VekFolder {
 public:
  // A fresh folder named after `name` (the test's name, say) in `base`, holding an empty
  // folder "home"; the hive is "registry.sqlite3" beside it, made by the first import.
  explicit VekFolder(const std::string& name,
                     const std::filesystem::path& base = std::filesystem::temp_directory_path());
  ~VekFolder();
  VekFolder(const VekFolder&) = delete;
  VekFolder& operator=(const VekFolder&) = delete;

  const std::filesystem::path& path() const { return folder_; }
  std::filesystem::path hive() const { return folder_ / "registry.sqlite3"; }

  // DISPLAY for every later run; without one a run that gets to its popup ends there.
  void UseDisplay(const std::string& display) { display_ = display; }

  // Removes the hive and imports the .reg file given as its bytes; the import's outcome.
  Outcome Import(const std::string& reg_file);
  // vek-reg export of the whole of HKEY_CURRENT_USER, as the file's bytes ("" on failure).
  std::string Export();
  // vek-reg with the arguments given.
  Outcome VekReg(const std::vector<std::string>& args);
  // The Day value of vek's settings as vek-reg shows it ("REG_DWORD 0x5"), or nothing
  // when it is missing.
  std::optional<std::string> Day();
  // vek under faketime at the UTC time given ("2024-03-05 12:00:00"), with the arguments
  // given, in the time zone `tz`.
  Outcome RunVek(const std::string& utc, const std::vector<std::string>& args = {},
                 const std::string& tz = "UTC");

  // Any program (found through PATH) with the environment of these runs and time zone
  // `tz`: PATH, HOME, TZ, VEK_REGISTRY, SDL's dummy sound, the display if one is set, and
  // the sanitizers' settings. Its stdin is /dev/null; it and whatever it started are
  // killed after 20 seconds. Nothing of the run is left in the folder.
  Outcome Run(const std::vector<std::string>& argv, const std::string& tz = "UTC");
  // Starts a program as Run does, without waiting for it, in the environment of these runs
  // (time zone UTC) with `changes` made to it: "NAME=value" sets one, a bare "NAME"
  // removes it.
  Child Start(const std::vector<std::string>& argv, const std::vector<std::string>& changes = {});

 private:
  std::vector<std::string> Environment(const std::vector<std::string>& changes) const;

  std::filesystem::path folder_;  // removed with the object
  std::string display_;           // DISPLAY for the runs, or none
  int started_ = 0;               // programs started so far, naming their output files
};

}  // namespace vek::testing
