// sound_server.cpp: PulseAudio or PipeWire started for one test, and its monitor recorded.
#include "sound_server.h"

#include "vek_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace vek::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartLimit = 10s;  // for a server to answer, or a recorder to connect

const char* const kNullSink = "sink_name=vek format=float32le rate=44100 channels=2 norewinds=1";

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& output) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // Looked for on this process's PATH, which the servers' environment carries on.
  if (posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace

Background::Background(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const fs::path& output)
    : pid_(Spawn(argv, env, output)) {}

Background::~Background() {
  if (pid_ > 0) Stop(SIGKILL);
}

bool Background::Running() {
  int status = 0;
  if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
  return pid_ > 0;
}

int Background::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Background::Stop(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::unique_ptr<SoundServer> SoundServer::Start(Kind kind, const fs::path& folder, std::string& why) {
  const std::vector<std::string> programs =
      kind == Kind::PulseAudio ? std::vector<std::string>{"pulseaudio", "pactl", "parec"}
                               : std::vector<std::string>{"dbus-daemon",    "pipewire", "wireplumber",
                                                          "pipewire-pulse", "pactl",    "parec"};
  for (const std::string& program : programs) {
    if (!OnPath(program)) {
      why = program + " is not installed";
      return nullptr;
    }
  }
  const fs::path runtime = folder / "runtime";
  fs::create_directories(runtime / "pulse");
  fs::create_directories(folder / "server-home");
  fs::permissions(runtime, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  std::unique_ptr<SoundServer> server(new SoundServer(
      folder,
      {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + (folder / "server-home").string(),
       "XDG_RUNTIME_DIR=" + runtime.string(), "PULSE_RUNTIME_PATH=" + (runtime / "pulse").string(),
       "PIPEWIRE_RUNTIME_DIR=" + runtime.string(), "XDG_CONFIG_HOME=" + (folder / "server-home").string(),
       "PULSE_SERVER=unix:" + (runtime / "pulse" / "native").string()}));
  const auto start = [&](const std::vector<std::string>& argv) {
    server->processes_.push_back(
        std::make_unique<Background>(argv, server->env_, folder / (argv[0] + ".log")));
  };
  if (kind == Kind::PulseAudio) {
    start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
           "--log-target=stderr", "-L",
           "module-native-protocol-unix auth-anonymous=1 socket=" + (runtime / "pulse" / "native").string(),
           "-L", std::string("module-null-sink ") + kNullSink});
    if (!server->WaitUntilAnswering()) {
      why = "pulseaudio did not start: " + ReadFile(folder / "pulseaudio.log");
      return nullptr;
    }
    return server;
  }
  // The graph runs at the sink's rate, so that nothing on the way is resampled, and in
  // cycles no shorter than SDL's buffer: the test's server has no realtime priority, and on
  // a loaded machine shorter cycles miss their turn.
  fs::create_directories(folder / "server-home" / "pipewire" / "pipewire.conf.d");
  std::ofstream(folder / "server-home" / "pipewire" / "pipewire.conf.d" / "graph.conf")
      << "context.properties = { default.clock.rate = " << kServerRate << " default.clock.allowed-rates = [ "
      << kServerRate << " ] default.clock.quantum = 2048 default.clock.min-quantum = 2048 }\n";
  // WirePlumber will not run without a session bus: the server gets one of its own.
  server->env_.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "bus").string());
  start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
         "--address=unix:path=" + (runtime / "bus").string()});
  start({"pipewire"});
  // The session manager and the pulse server connect to the core as they start.
  const auto socket_until = std::chrono::steady_clock::now() + kStartLimit;
  while (!(fs::exists(runtime / "pipewire-0") && fs::exists(runtime / "bus")) &&
         std::chrono::steady_clock::now() < socket_until)
    std::this_thread::sleep_for(20ms);
  start({"wireplumber"});
  start({"pipewire-pulse"});
  if (!server->WaitUntilAnswering()) {
    why = "pipewire did not start here: " + ReadFile(folder / "dbus-daemon.log") +
          ReadFile(folder / "pipewire.log") + ReadFile(folder / "wireplumber.log") +
          ReadFile(folder / "pipewire-pulse.log");
    return nullptr;
  }
  std::string said;
  if (server->RunClient({"pactl", "load-module", "module-null-sink", kNullSink}, &said) != 0 ||
      server->RunClient({"pactl", "set-default-sink", "vek"}, &said) != 0) {
    why = "pipewire-pulse made no null sink: " + said;
    return nullptr;
  }
  // The session manager takes the new default a moment after it is set.
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  std::string info;
  while (std::chrono::steady_clock::now() < until) {
    if (server->RunClient({"pactl", "get-default-sink"}, &info) == 0 && info.rfind("vek", 0) == 0)
      return server;
    std::this_thread::sleep_for(50ms);
  }
  why = "the null sink did not become the default";
  return nullptr;
}

SoundServer::~SoundServer() {
  for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) (*it)->Stop(SIGTERM);
}

std::vector<std::string> SoundServer::ClientEnvironment() const {
  std::vector<std::string> out;
  for (const std::string& e : env_)
    if (e.rfind("PATH=", 0) != 0 && e.rfind("HOME=", 0) != 0 && e.rfind("XDG_CONFIG_HOME=", 0) != 0)
      out.push_back(e);
  return out;
}

void SoundServer::Kill() {
  for (auto& process : processes_) process->Stop(SIGKILL);
}

int SoundServer::RunClient(const std::vector<std::string>& argv, std::string* output) const {
  const fs::path log = folder_ / "client.log";
  Background client(argv, env_, log);
  const int status = client.Wait();
  if (output) *output = ReadFile(log);
  return status;
}

bool SoundServer::WaitUntilAnswering() {
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& process : processes_)
      if (!process->Running()) return false;
    if (RunClient({"pactl", "info"}) == 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::unique_ptr<SoundServer::Recording> SoundServer::Record() {
  const fs::path file = folder_ / ("monitor-" + std::to_string(++recordings_) + ".raw");
  auto parec = std::make_unique<Background>(
      std::vector<std::string>{"sh", "-c",
                               "exec parec --raw --format=float32le --rate=44100 --channels=2 "
                               "--latency-msec=100 -d vek.monitor > " +
                                   file.string()},
      env_, folder_ / "parec.log");
  // Connected once its stream is listed among the server's source outputs.
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  std::string outputs;
  while (std::chrono::steady_clock::now() < until && parec->Running()) {
    if (RunClient({"pactl", "list", "short", "source-outputs"}, &outputs) == 0 && !outputs.empty())
      return std::make_unique<Recording>(std::move(parec), file);
    std::this_thread::sleep_for(20ms);
  }
  return nullptr;
}

std::vector<float> SoundServer::Recording::Stop() {
  // The monitor hands over what the sink played a fragment late: let it catch up first.
  std::this_thread::sleep_for(300ms);
  parec_->Stop(SIGTERM);
  const std::string bytes = ReadFile(file_);
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

long FindSound(const std::vector<float>& heard, const std::vector<float>& sound) {
  if (sound.empty() || heard.size() < sound.size()) return -1;
  const auto at = std::search(heard.begin(), heard.end(), sound.begin(), sound.end());
  return at == heard.end() ? -1 : static_cast<long>(at - heard.begin());
}

}  // namespace vek::testing
