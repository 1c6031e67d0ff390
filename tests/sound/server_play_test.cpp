// The real path through real sound servers: PulseAudio, PipeWire (native and through its
// pulse server) and ALSA through its pulse plugin, each started by the test with a null
// sink whose monitor is recorded while the SDL module plays a file.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "sound_fixture.h"
#include "sound_server.h"

namespace vek::testing {
namespace {

struct Route {
  const char* name;
  SoundServer::Kind server;
  const char* sdl_driver;  // SDL_AUDIODRIVER
  bool alsa_plugin;        // ALSA's default device is the server's, through the pulse plugin
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

class ServerPlayTest : public SoundFixture, public ::testing::WithParamInterface<Route> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    folder_ = std::filesystem::temp_directory_path() /
              ("vek-server-" + std::to_string(::getpid()) + "-" + GetParam().name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "home");
  }
  void TearDown() override {
    server_.reset();
    for (const std::string& name : changed_) unsetenv(name.c_str());
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    UseAudioModule();
    std::filesystem::remove_all(folder_);
    SoundFixture::TearDown();
  }

  // Starts the route's server and points this process's sound at it.
  bool StartServer(std::string& why) {
    server_ = SoundServer::Start(GetParam().server, folder_ / "server", why);
    if (!server_) return false;
    std::vector<std::string> env = server_->ClientEnvironment();
    env.push_back(std::string("SDL_AUDIODRIVER=") + GetParam().sdl_driver);
    env.push_back("HOME=" + (folder_ / "home").string());
    if (GetParam().alsa_plugin) {
      std::ofstream(folder_ / "home" / ".asoundrc")
          << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    }
    for (const std::string& e : env) {
      const std::size_t eq = e.find('=');
      const std::string name = e.substr(0, eq);
      if (const char* old = std::getenv(name.c_str())) saved_.emplace_back(name, old);
      changed_.push_back(name);
      setenv(name.c_str(), e.c_str() + eq + 1, 1);
    }
    UseAudioModule();
    return true;
  }

  std::filesystem::path folder_;                            // the test's own, removed after it
  std::unique_ptr<SoundServer> server_;                     // the route's server
  std::vector<std::string> changed_;                        // variables set for it
  std::vector<std::pair<std::string, std::string>> saved_;  // their values before
};

// The file's 16-bit samples as the float samples the device is given.
std::vector<float> AsFloats(const Bytes& data) {
  std::vector<float> out;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2)
    out.push_back(static_cast<float>(static_cast<std::int16_t>(data[i] | data[i + 1] << 8)) / 32768.0f);
  return out;
}

// Where `heard` departs from `sound`, for a failure's message: where its sound starts, how
// many samples of it match from there, and how many are not silence.
std::string Departure(const std::vector<float>& heard, const std::vector<float>& sound) {
  const auto first = std::find_if(heard.begin(), heard.end(), [](float s) { return s != 0; });
  const std::size_t start = static_cast<std::size_t>(first - heard.begin());
  std::size_t same = 0;
  while (start + same < heard.size() && same < sound.size() && heard[start + same] == sound[same]) ++same;
  const auto sounding = std::count_if(heard.begin(), heard.end(), [](float s) { return s != 0; });
  return "sound from sample " + std::to_string(start) + ", " + std::to_string(same) + " of " +
         std::to_string(sound.size()) + " samples as played, " + std::to_string(sounding) + " not silent, " +
         std::to_string(heard.size()) + " recorded";
}

// In run after run, the monitor hears the whole sound once, bit for bit, and nothing else
// but silence: no gap inside it, nothing cut from its end, nothing played twice.
TEST_P(ServerPlayTest, TheSinkHearsTheWholeSoundOnce) {
  std::string why;
  if (!StartServer(why)) GTEST_SKIP() << why;
  const Bytes sound = Tone16(kServerRate * 3 / 10);
  const auto file =
      WriteTemp("server.wav", WaveFile({.channels = 2, .rate = kServerRate, .bits = 16}, sound));
  const std::vector<float> expected = AsFloats(sound);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    auto recording = server_->Record();
    ASSERT_TRUE(recording);
    const MCIDEVICEID id = Open(file);
    ASSERT_NE(id, 0u);
    MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(window_), 0, 0};
    ASSERT_EQ(mciSendCommandA(id, MCI_PLAY, MCI_NOTIFY | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&play)), 0u);
    EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
    EXPECT_EQ(Close(id), 0u);
    const std::vector<float> heard = recording->Stop();
    const long at = FindSound(heard, expected);
    ASSERT_GE(at, 0) << "the sound was not heard whole: " << Departure(heard, expected);
    std::size_t stray = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
      if ((i < static_cast<std::size_t>(at) || i >= static_cast<std::size_t>(at) + expected.size()) &&
          heard[i] != 0)
        ++stray;
    EXPECT_EQ(stray, 0u) << "samples other than silence around the sound";
  }
  std::filesystem::remove(file);
}

// A server killed while the sound plays fails the play: one MCI_NOTIFY_FAILURE, within a
// few seconds, whether the back end notices the loss (PulseAudio) or never says
// (PipeWire's native back end, whose device just stops taking frames).
TEST_P(ServerPlayTest, AServerKilledMidPlayFailsThePlay) {
  std::string why;
  if (!StartServer(why)) GTEST_SKIP() << why;
  const auto file = WriteTemp(
      "long.wav", WaveFile({.channels = 2, .rate = kServerRate, .bits = 16}, Tone16(kServerRate * 20)));
  const MCIDEVICEID id = Open(file);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(Play(id), 0u);
  server_->Kill();
  std::vector<Notification> got;
  for (int i = 0; i < 200 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got = Notifications();
  }
  EXPECT_EQ(got, (std::vector<Notification>{{MCI_NOTIFY_FAILURE, id}}));
  EXPECT_EQ(Close(id), 0u);
  std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerPlayTest,
    ::testing::Values(Route{"pulseaudio", SoundServer::Kind::PulseAudio, "pulseaudio", false},
                      Route{"alsa_pulse_plugin", SoundServer::Kind::PulseAudio, "alsa", true},
                      Route{"pipewire", SoundServer::Kind::PipeWire, "pipewire", false},
                      Route{"pipewire_pulse", SoundServer::Kind::PipeWire, "pulseaudio", false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vek::testing
