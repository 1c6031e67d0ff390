// sound_server_test.cpp: vek's popup with its sound through real sound servers that the
// test starts: it goes with its sound, it goes when the server dies, it says nothing
// whatever the back end prints, and nothing of the run is left behind.
#include "vek_fixture.h"

#include <dirent.h>

#include <fstream>
#include <thread>

#include "media.h"
#include "sound_server.h"

namespace vek::testing {
namespace {

class SoundServerTest : public VekTest {
 protected:
  // Starts a server of `kind`; false (with the reason) when it cannot run here.
  bool StartServer(SoundServer::Kind kind, std::string& why) {
    sound_server_ = SoundServer::Start(kind, folder_.path() / "server", why);
    return sound_server_ != nullptr;
  }
  // The environment changes that send a run's sound to the server through `driver`
  // (SDL_AUDIODRIVER; empty: SDL's own choice) and mark its processes with `marker`.
  std::vector<std::string> ToServer(const std::string& driver, const std::string& marker) const {
    std::vector<std::string> env = sound_server_->ClientEnvironment();
    env.push_back(driver.empty() ? "SDL_AUDIODRIVER" : "SDL_AUDIODRIVER=" + driver);
    env.push_back("DBUS_SESSION_BUS_ADDRESS");
    env.push_back("VEK_RUN_MARKER=" + marker);
    return env;
  }
  // A hive whose entry shows a small picture and a sound of `milliseconds`; ALSA's default
  // device is the sound server, through its pulse plugin.
  void MakeEntry(int milliseconds) {
    WriteBitmap(folder_.path() / "picture.bmp", 40, 30, {kWhite, {30, 160, 90}}, [](int, int) { return 1; });
    WriteSound(folder_.path() / "tune.wav", milliseconds);
    MakeHive(folder_.path() / "picture.bmp", folder_.path() / "tune.wav");
    std::ofstream(folder_.path() / "home" / ".asoundrc")
        << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
  }
  // A run that ended as every run of vek should: exit 0, not a word.
  static void ExpectQuietEnd(const Outcome& run) {
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
  // Processes now alive whose environment carries `marker`.
  static std::vector<std::string> Carrying(const std::string& marker) {
    std::vector<std::string> found;
    const std::string needle = "VEK_RUN_MARKER=" + marker;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      const std::string base = std::string("/proc/") + entry->d_name;
      const std::string environ = ReadFile(base + "/environ");
      if (environ.find(needle) == std::string::npos) continue;
      std::string command = ReadFile(base + "/cmdline");
      std::replace(command.begin(), command.end(), '\0', ' ');
      found.push_back(std::string(entry->d_name) + ": " + command);
    }
    closedir(proc);
    return found;
  }

  std::unique_ptr<SoundServer> sound_server_;  // the test's sound server
};

struct Route {
  const char* name;
  SoundServer::Kind server;
  const char* driver;  // SDL_AUDIODRIVER, "" for SDL's own choice
};

const Route kRoutes[] = {
    {"pulseaudio", SoundServer::Kind::PulseAudio, "pulseaudio"},
    {"sdl's choice with pulseaudio", SoundServer::Kind::PulseAudio, ""},
    {"alsa through pulse", SoundServer::Kind::PulseAudio, "alsa"},
    {"pipewire", SoundServer::Kind::PipeWire, "pipewire"},
    {"pipewire-pulse", SoundServer::Kind::PipeWire, "pulseaudio"},
};

// With DISPLAY set and no session bus named, the popup comes, goes with its sound, and vek
// ends silently with exit 0; then no process that carries the run's environment is left
// (no bus launched for it, no server spawned for it).
TEST_F(SoundServerTest, ThePopupGoesWithItsSoundAndLeavesNothing) {
  MakeEntry(600);
  int runs = 0;
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    std::string why;
    if (!StartServer(route.server, why)) {
      std::cout << route.name << ": not run: " << why.substr(0, 200) << "\n";
      continue;
    }
    const std::string marker = std::to_string(::getpid()) + "-" + std::to_string(++runs);
    StartVek(Today(runs), ToServer(route.driver, marker));
    const std::optional<Window> popup = WaitForPopup();
    EXPECT_TRUE(popup) << "no popup was shown";
    ExpectQuietEnd(WaitForVek());
    if (popup) {
      EXPECT_FALSE(Viewable(*popup));
    }
    EXPECT_EQ(Carrying(marker), std::vector<std::string>{}) << "processes of the run outlived it";
    sound_server_.reset();
  }
  if (runs == 0) GTEST_SKIP() << "no sound server could run here";
}

// A server killed while the sound plays ends the popup, silently and with exit 0, whether
// its back end notices (PulseAudio, ALSA's pulse plugin) or never says (PipeWire's, whose
// device just stops taking frames) — also under a clock that faketime holds still.
TEST_F(SoundServerTest, AServerKilledMidPlayEndsThePopup) {
  MakeEntry(30000);
  int runs = 0;
  for (const Route& route : kRoutes) {
    if (route.driver[0] == '\0') continue;  // the same back end as the pulseaudio route
    SCOPED_TRACE(route.name);
    std::string why;
    if (!StartServer(route.server, why)) continue;
    StartVek(Today(++runs), ToServer(route.driver, "killed"), /*frozen=*/true);
    const std::optional<Window> popup = WaitForPopup();
    ASSERT_TRUE(popup) << "no popup was shown";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sound_server_->Kill();
    ExpectQuietEnd(WaitForVek(15));
    EXPECT_FALSE(Viewable(*popup));
    sound_server_.reset();
  }
  if (runs == 0) GTEST_SKIP() << "no sound server could run here";
}

// Back ends that print (libpulse on a malformed client.conf, ALSA's library and SDL itself
// when an ALSA device fails during play) print nothing through vek, and the run ends with
// exit 0 as the popup's sound ends or fails.
TEST_F(SoundServerTest, BackEndsThatPrintAreKeptQuiet) {
  MakeEntry(400);
  std::string why;
  if (!StartServer(SoundServer::Kind::PulseAudio, why)) GTEST_SKIP() << why;
  const auto home = folder_.path() / "home";
  const auto bad_conf = folder_.path() / "client.conf";
  std::filesystem::create_directories(home / ".config" / "pulse");
  for (const auto& file : {home / ".config" / "pulse" / "client.conf", bad_conf})
    std::ofstream(file) << "this is not = a setting\nnor this\n[section]\nwhat = ever\n";
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* asoundrc;  // the home's .asoundrc from this case on, or nullptr to keep it
  } cases[] = {
      {"malformed client.conf", {"SDL_AUDIODRIVER=pulseaudio"}, nullptr},
      {"malformed PULSE_CLIENTCONFIG",
       {"SDL_AUDIODRIVER=pulseaudio", "PULSE_CLIENTCONFIG=" + bad_conf.string()},
       nullptr},
      {"alsa file plugin writing to a missing folder",
       {"SDL_AUDIODRIVER=alsa"},
       "pcm.!default { type file slave.pcm \"null\" file \"/nonexistent/vek/out.raw\" format \"raw\" }\n"},
      {"sndio", {"SDL_AUDIODRIVER=sndio"}, nullptr},
      {"dsp on /dev/null", {"SDL_AUDIODRIVER=dsp", "AUDIODEV=/dev/null"}, nullptr},
  };
  int day = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asoundrc) std::ofstream(home / ".asoundrc") << c.asoundrc;
    std::vector<std::string> env = sound_server_->ClientEnvironment();
    env.insert(env.end(), c.env.begin(), c.env.end());
    ExpectQuietEnd(RunVek(Today(++day), env));
  }
}

}  // namespace
}  // namespace vek::testing
