// vek_process.h: build/vek and build/vek-reg run as a user runs them, in a folder of the
// test's own with a hive in it, each run bounded in time so that a hang shows as one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hostile {

struct Outcome {
  int exit_code = -1;   // the exit status; -1 when the process did not exit by itself
  bool hung = false;    // killed at the time limit
  std::string out;      // what it wrote to stdout
  std::string err;      // what it wrote to stderr
};

class VekFolder {
 public:
  // A fresh folder named after `name` with a home folder and the hive path inside.
  explicit VekFolder(const std::string& name);
  ~VekFolder();

  const std::filesystem::path& path() const { return folder_; }

  // The environment of every run: no display unless one is given, SDL's dummy sound.
  void UseDisplay(const std::string& display) { display_ = display; }

  // Removes the hive and imports the .reg file given as its bytes; the import's outcome.
  Outcome Import(const std::string& reg_file);
  // vek-reg export of the whole of HKEY_CURRENT_USER, as the file's bytes ("" on failure).
  std::string Export();
  // vek under faketime at the UTC time given ("2024-03-05 12:00:00").
  Outcome RunVek(const std::string& utc);

 private:
  Outcome Run(const std::vector<std::string>& argv);

  std::filesystem::path folder_;  // removed with the object
  std::string display_;           // DISPLAY for vek, or none
};

}  // namespace hostile
