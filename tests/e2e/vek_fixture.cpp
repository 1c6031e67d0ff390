// vek_fixture.cpp: build/vek on a private Xvfb, as a user runs it, and what the X server saw.
#include "vek_fixture.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "x_inspect.h"

namespace vek::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seconds since 1970 at `minutes` past 00:00 UTC of the real clock's day.
std::int64_t Ahead(int minutes) {
  constexpr std::int64_t kDay = 86400;
  return std::time(nullptr) / kDay * kDay + minutes * 60;
}

std::string UtcText(std::int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm fields{};
  gmtime_r(&t, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
  return text;
}

std::string Hex8(std::uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

std::string RegString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Starts argv (found through PATH) with exactly `env`, its output going to files of `folder`.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& folder) {
  const fs::path out = folder / "stdout", err = folder / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    std::vector<char*> args, vars;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    execvpe(args[0], args.data(), vars.data());
    _exit(127);
  }
  return pid;
}

Outcome Collect(int status, const fs::path& folder) {
  Outcome outcome;
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadFile(folder / "stdout");
  outcome.err = ReadFile(folder / "stderr");
  return outcome;
}

}  // namespace

std::string Today(int days_ahead) { return UtcText(Ahead((days_ahead * 24 + 21) * 60)); }
std::string LaterToday() { return UtcText(Ahead(22 * 60 + 30)); }

std::string TodaysStamp() {
  const time_t t = static_cast<time_t>(Ahead(21 * 60));
  tm fields{};
  gmtime_r(&t, &fields);
  char text[32];
  std::snprintf(text, sizeof text, "REG_DWORD 0x%x", fields.tm_mday);
  return text;
}

fs::path BuildDir() {
  const char* dir = std::getenv("VEK_BUILD_DIR");
  return dir != nullptr ? fs::path(dir) : fs::current_path();
}

void VekTest::SetUp() {
  if (!XServer::Available()) GTEST_SKIP() << "no Xvfb on the PATH: vek is not run on a display";
  folder_ = fs::temp_directory_path() / ("vek-e2e-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(folder_);
  fs::create_directories(folder_ / "home");
  server_ = XServer::Start(Screen());
  ASSERT_TRUE(server_) << "Xvfb did not start";
  x_ = XOpenDisplay(server_->name().c_str());
  ASSERT_NE(x_, nullptr);
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
  XSync(x_, False);
}

void VekTest::TearDown() {
  if (VekRunning()) {
    kill(vek_, SIGKILL);
    waitpid(vek_, nullptr, 0);
  }
  if (x_) XCloseDisplay(x_);
  server_.reset();
  if (!folder_.empty()) fs::remove_all(folder_);
}

std::vector<std::string> VekTest::Environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + (folder_ / "home").string(), "TZ=UTC",
                                  "VEK_REGISTRY=" + (folder_ / "registry.sqlite3").string(),
                                  "DISPLAY=" + (server_ ? server_->name() : std::string()),
                                  "SDL_AUDIODRIVER=dummy"};
  // The sanitizers' settings pass through; faketime's preload comes before the address
  // sanitizer's runtime, which that sanitizer is told to accept.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan ? std::string(":") + asan : ""));
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
  for (const std::string& change : extra) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& v) { return v.substr(0, v.find('=')) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

Outcome VekTest::RunTool(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, Environment({}), folder_);
  int status = 0;
  waitpid(pid, &status, 0);
  return Collect(status, folder_);
}

void VekTest::MakeHive(const fs::path& picture, const fs::path& sound) {
  // Three days before today at 12:00 UTC, as a FILETIME count.
  const auto start = static_cast<std::uint64_t>(Ahead(12 * 60 - 3 * 24 * 60) + 11644473600ll) * 10000000ull;
  const std::string key = "HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory";
  const std::string reg = "REGEDIT4\r\n\r\n[" + key + "]\r\n\"State\"=dword:00000001\r\n\r\n[" + key +
                          "\\Vek]\r\n\"NoDays\"=dword:00000001\r\n\r\n[" + key + "\\Vek\\LastDate]\r\n\"Low\"=dword:" +
                          Hex8(static_cast<std::uint32_t>(start)) + "\r\n\"High\"=dword:" +
                          Hex8(static_cast<std::uint32_t>(start >> 32)) + "\r\n\r\n[" + key +
                          "\\Vek\\0]\r\n\"Picture\"=" + RegString(picture.string()) + "\r\n\"Sound\"=" +
                          RegString(sound.string()) + "\r\n";
  fs::remove(folder_ / "registry.sqlite3");
  const fs::path file = folder_ / "settings.reg";
  std::ofstream(file, std::ios::binary) << reg;
  const Outcome imported = RunTool({(BuildDir() / "vek-reg").string(), "import", file.string()});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
}

std::optional<std::string> VekTest::Day() {
  const Outcome query =
      RunTool({(BuildDir() / "vek-reg").string(), "query", "HKCU\\Software\\Torvelin\\Quillory\\Vek", "/v", "Day"});
  if (query.exit_code != 0) return std::nullopt;
  std::istringstream lines(query.out);
  std::string name, type, data;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    if (fields >> name >> type >> data && name == "Day") return type + " " + data;
  }
  return std::nullopt;
}

void VekTest::StartVek(const std::string& utc, const std::vector<std::string>& extra, bool frozen) {
  ASSERT_LT(vek_, 0) << "vek is already running";
  XSync(x_, False);
  ReadEvents();
  mapped_at_start_ = mapped_.size();
  const std::string vek = (BuildDir() / "vek").string();
  // faketime -f takes the clock's setting as it stands: a bare date stops the clock there.
  const std::vector<std::string> argv = frozen ? std::vector<std::string>{"faketime", "-f", utc, vek}
                                               : std::vector<std::string>{"faketime", utc + " UTC", vek};
  vek_ = Spawn(argv, Environment(extra), folder_);
}

void VekTest::Reap() {
  int status = 0;
  if (vek_ > 0 && !vek_status_ && waitpid(vek_, &status, WNOHANG) == vek_) vek_status_ = status;
}

bool VekTest::VekRunning() {
  Reap();
  return vek_ > 0 && !vek_status_;
}

Outcome VekTest::WaitForVek(int seconds) {
  if (vek_ < 0) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (VekRunning() && std::chrono::steady_clock::now() < deadline) {
    ReadEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (VekRunning()) {
    ADD_FAILURE() << "vek did not end within " << seconds << " seconds; killed";
    kill(vek_, SIGKILL);
    int status = 0;
    waitpid(vek_, &status, 0);
    vek_status_ = status;
  }
  const int status = *vek_status_;
  vek_ = -1;
  vek_status_.reset();
  XSync(x_, False);
  ReadEvents();
  return Collect(status, folder_);
}

Outcome VekTest::RunVek(const std::string& utc, const std::vector<std::string>& extra, bool frozen) {
  StartVek(utc, extra, frozen);
  return WaitForVek();
}

void VekTest::ReadEvents() {
  while (XPending(x_) > 0) {
    XEvent e;
    XNextEvent(x_, &e);
    if (e.type == MapNotify) {
      mapped_.push_back(e.xmap.window);
      viewable_[e.xmap.window] = true;
    } else if (e.type == UnmapNotify) {
      viewable_[e.xunmap.window] = false;
    } else if (e.type == DestroyNotify) {
      viewable_[e.xdestroywindow.window] = false;
    }
  }
}

bool VekTest::WaitFor(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    XSync(x_, False);
    ReadEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

bool VekTest::Viewable(Window window) {
  XSync(x_, False);
  ReadEvents();
  return viewable_[window];
}

std::optional<Window> VekTest::WaitForPopup() {
  const auto shown = [&] { return mapped_.size() > mapped_at_start_; };
  if (!WaitFor([&] { return shown() || !VekRunning(); }) || !WaitFor(shown, 1)) return std::nullopt;
  return mapped_[mapped_at_start_];
}

void VekTest::SetWorkAreas(const std::vector<RECT>& areas, long current) {
  const Window root = DefaultRootWindow(x_);
  const Atom workarea = XInternAtom(x_, "_NET_WORKAREA", False);
  const Atom desktop = XInternAtom(x_, "_NET_CURRENT_DESKTOP", False);
  if (areas.empty()) {
    XDeleteProperty(x_, root, workarea);
    XDeleteProperty(x_, root, desktop);
  } else {
    std::vector<long> values;
    for (const RECT& a : areas) values.insert(values.end(), {a.left, a.top, a.right - a.left, a.bottom - a.top});
    XChangeProperty(x_, root, workarea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    XChangeProperty(x_, root, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&current), 1);
  }
  XSync(x_, False);
}

void VekTest::SetDesktopColour(std::uint32_t rgb) { SetRootColour(x_, rgb); }

std::vector<std::uint32_t> VekTest::Screenshot(const RECT& area) { return RootPixels(x_, area); }

RECT VekTest::GeometryOf(Window window) { return WindowBounds(x_, window); }

}  // namespace vek::testing
