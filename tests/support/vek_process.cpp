// vek_process.cpp: running vek and vek-reg with a clean environment, their output caught
// in files and a time limit after which the process group is killed.
#include "vek_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

namespace vek::testing {
namespace {

namespace fs = std::filesystem;

// Longer than any run here takes: the sounds played last milliseconds.
constexpr auto kTimeLimit = std::chrono::seconds(20);

}  // namespace

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path BuildDir() {
  const char* dir = std::getenv("VEK_BUILD_DIR");
  return dir != nullptr ? fs::path(dir) : fs::current_path();
}

Child::Child(pid_t pid, fs::path out, fs::path err) : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}

// The source is left with pid -1, which makes its destructor return early instead of killing the
// child or removing output files that now belong to the new object.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      status_(std::exchange(other.status_, std::nullopt)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

// A child dropped without Finish is killed with its group, and its output files go too. The
// error_code overloads keep a failed removal from throwing out of the destructor.
Child::~Child() {
  if (pid_ < 0) return;
  if (Running()) Kill();
  std::error_code ignored;
  fs::remove(out_, ignored);
  fs::remove(err_, ignored);
}

bool Child::Running() {
  int status = 0;
  // A successful waitpid reaps the child and its status can't be fetched again, so it is kept in
  // status_ and later calls no longer wait.
  if (pid_ > 0 && !status_ && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return pid_ > 0 && !status_;
}

void Child::Signal(int signal) {
  // A negative pid addresses the whole process group that Start made, so programs started by the
  // child, such as the one behind faketime, get the signal too.
  if (pid_ > 0) kill(-pid_, signal);
}

void Child::Kill() {
  kill(-pid_, SIGKILL);
  int status = 0;
  // SIGKILL can't be caught, so this blocking wait is short. It reaps the child and leaves a
  // status for Finish to read.
  waitpid(pid_, &status, 0);
  status_ = status;
}

// Does not wait: a child still running here counts as hung and is killed. Afterwards pid_ is -1,
// so a second call returns a default Outcome and the destructor has nothing left to do.
Outcome Child::Finish() {
  Outcome outcome;
  if (pid_ < 0) return outcome;
  if (Running()) {
    outcome.hung = true;
    Kill();
  }
  // A child ended by a signal, including the one from Kill, has no exit code and gives -1.
  outcome.exit_code = WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
  outcome.out = ReadFile(out_);
  outcome.err = ReadFile(err_);
  fs::remove(out_);
  fs::remove(err_);
  pid_ = -1;
  status_.reset();
  return outcome;
}

Outcome Child::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return Finish();
}

VekFolder::VekFolder(const std::string& name, const fs::path& base)
    : folder_(base / ("vek-test-" + std::to_string(getpid()) + "-" + name)) {
  // An earlier process with the same pid and name may have left its folder behind.
  fs::remove_all(folder_);
  fs::create_directories(folder_ / "home");
}

VekFolder::~VekFolder() {
  std::error_code ignored;
  // Entries can't be removed from a folder without write permission, so the owner's rights are put
  // back first in case a test took them away.
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(folder_, ignored);
}

std::vector<std::string> VekFolder::Environment(const std::vector<std::string>& changes) const {
  // faketime's preload comes before the address sanitizer's runtime, which that sanitizer
  // is told to accept.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The list starts from nothing instead of the caller's environment, so only what is named here
  // reaches the child.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                  "HOME=" + (folder_ / "home").string(),
                                  "TZ=UTC",
                                  "VEK_REGISTRY=" + hive().string(),
                                  "SDL_AUDIODRIVER=dummy",
                                  std::string("ASAN_OPTIONS=verify_asan_link_order=0") +
                                      (asan != nullptr ? std::string(":") + asan : "")};
  for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  if (!display_.empty()) env.push_back("DISPLAY=" + display_);
  // A change "TZ=Asia/Tokyo" replaces the variable, "TZ=" sets it to empty, and "TZ" without an
  // equals sign removes it.
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& v) { return v.substr(0, v.find('=')) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

Child VekFolder::Start(const std::vector<std::string>& argv, const std::vector<std::string>& changes) {
  const std::vector<std::string> env = Environment(changes);
  const std::string run = std::to_string(++started_);
  const fs::path out = folder_ / ("stdout-" + run), err = folder_ / ("stderr-" + run);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child leads a group of its own, so killing that group does not reach the test process.
    setpgid(0, 0);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    std::vector<char*> args, vars;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    // The program is looked up in the PATH of the calling process, not in the one inside vars.
    execvpe(args[0], args.data(), vars.data());
    // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers copied
    // from the parent, and 127 is the shell's code for a command not found.
    _exit(127);
  }
  // Also here, so that a kill of the group cannot come before the child has made it.
  setpgid(pid, pid);
  return Child(pid, out, err);
}

Outcome VekFolder::Run(const std::vector<std::string>& argv, const std::string& tz) {
  return Start(argv, {"TZ=" + tz}).Wait(kTimeLimit);
}

Outcome VekFolder::VekReg(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {(BuildDir() / "vek-reg").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

Outcome VekFolder::Import(const std::string& reg_file) {
  // Without the old hive, the result holds nothing from earlier imports or runs.
  fs::remove(hive());
  const fs::path file = folder_ / "settings.reg";
  // The temporary stream is closed at the end of this statement, so the text is on file before
  // vek-reg opens it.
  std::ofstream(file, std::ios::binary) << reg_file;
  return VekReg({"import", file.string()});
}

std::string VekFolder::Export() {
  const fs::path file = folder_ / "export.reg";
  // Returning here on failure also keeps the file of an earlier export from being read as the new
  // one.
  if (VekReg({"export", "HKCU", file.string(), "/y"}).exit_code != 0) return "";
  return ReadFile(file);
}

std::optional<std::string> VekFolder::Day() {
  const Outcome query = VekReg({"query", "HKCU\\Software\\Torvelin\\Quillory\\Vek", "/v", "Day"});
  if (query.exit_code != 0) return std::nullopt;
  std::istringstream lines(query.out);
  std::string name, type, data;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    // Lines with fewer than three fields, such as a key's heading without spaces, are passed over.
    // A line "Day REG_SZ 5" gives "REG_SZ 5"; only the first word of the data is kept.
    if (fields >> name >> type >> data && name == "Day") return type + " " + data;
  }
  return std::nullopt;
}

Outcome VekFolder::RunVek(const std::string& utc, const std::vector<std::string>& args,
                          const std::string& tz) {
  // The time carries its own UTC suffix, so tz changes the local time vek sees but not the instant
  // it starts at.
  std::vector<std::string> argv = {"faketime", utc + " UTC", (BuildDir() / "vek").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, tz);
}

}  // namespace vek::testing
