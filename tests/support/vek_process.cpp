// vek_process.cpp: running vek and vek-reg with a clean environment, their output caught
// in files and a time limit after which the process group is killed.
#include "vek_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace vektest {
namespace {

namespace fs = std::filesystem;

// Longer than any run here takes: the sounds played last milliseconds.
constexpr auto kTimeLimit = std::chrono::seconds(20);

fs::path BuildDir() {
  const char* dir = std::getenv("VEK_BUILD_DIR");
  return dir != nullptr ? fs::path(dir) : fs::current_path();
}

}  // namespace

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

VekFolder::VekFolder(const std::string& name)
    : folder_(fs::temp_directory_path() / ("vek-test-" + std::to_string(getpid()) + "-" + name)) {
  fs::remove_all(folder_);
  fs::create_directories(folder_ / "home");
}

VekFolder::~VekFolder() {
  std::error_code ignored;
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(folder_, ignored);
}

Outcome VekFolder::Run(const std::vector<std::string>& argv, const std::string& tz) {
  // faketime's preload comes before the address sanitizer's runtime, which that sanitizer
  // is told to accept.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + (folder_ / "home").string(), "TZ=" + tz,
                                  "VEK_REGISTRY=" + hive().string(), "SDL_AUDIODRIVER=dummy",
                                  std::string("ASAN_OPTIONS=verify_asan_link_order=0") +
                                      (asan != nullptr ? std::string(":") + asan : "")};
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
  if (!display_.empty()) env.push_back("DISPLAY=" + display_);
  const fs::path out = folder_ / "stdout", err = folder_ / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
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
    execvpe(args[0], args.data(), vars.data());
    _exit(127);
  }
  Outcome outcome;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      outcome.hung = true;
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return outcome;
}

Outcome VekFolder::VekReg(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {(BuildDir() / "vek-reg").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

Outcome VekFolder::Import(const std::string& reg_file) {
  fs::remove(hive());
  const fs::path file = folder_ / "settings.reg";
  std::ofstream(file, std::ios::binary) << reg_file;
  return VekReg({"import", file.string()});
}

std::string VekFolder::Export() {
  const fs::path file = folder_ / "export.reg";
  if (VekReg({"export", "HKCU", file.string(), "/y"}).exit_code != 0) return "";
  return ReadFile(file);
}

Outcome VekFolder::RunVek(const std::string& utc, const std::vector<std::string>& args, const std::string& tz) {
  std::vector<std::string> argv = {"faketime", utc + " UTC", (BuildDir() / "vek").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, tz);
}

}  // namespace vektest
