// sound_server.h: a sound server of a test's own, with a null sink whose monitor the test
// records.
//
//   std::string why;
//   auto server = vek::testing::SoundServer::Start(vek::testing::SoundServer::Kind::PulseAudio, folder, why);
//   if (!server) GTEST_SKIP() << why;
//   auto recording = server->Record();        // the null sink's monitor, float32 stereo
//   ... play, with server->ClientEnvironment() in the player's environment ...
//   std::vector<float> heard = recording->Stop();
//
// The server runs in a runtime folder under the test's folder (XDG_RUNTIME_DIR and
// PULSE_RUNTIME_PATH point there; no system bus, and for PipeWire a session bus of the
// server's own), started with explicit modules and never exiting when idle; its processes
// are stopped by their ids when the object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vek::testing {

// What every server here plays at: the null sink takes float32 stereo at this rate, so a
// stream of the same format reaches the monitor bit for bit.
inline constexpr int kServerRate = 44100;

// A program started in the background, its output going to a file; killed when it goes.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::filesystem::path& output);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  // Waits for it to end; its exit status, or -1 when it did not exit by itself.
  int Wait();
  // Sends `signal` and waits for it to end.
  void Stop(int signal);

 private:
  pid_t pid_ = -1;  // -1 once it has been waited for
};

class SoundServer {
 public:
  enum class Kind {
    PulseAudio,  // pulseaudio with module-null-sink
    PipeWire,    // pipewire, wireplumber and pipewire-pulse on a bus of their own, with a
                 // null sink made through the pulse server
  };

  // Starts a server of `kind` under `folder`; nullptr with the reason in `why` when it
  // cannot run here.
  static std::unique_ptr<SoundServer> Start(Kind kind, const std::filesystem::path& folder, std::string& why);
  ~SoundServer();

  // What a client needs in its environment to reach the server ("NAME=value").
  std::vector<std::string> ClientEnvironment() const;
  // Kills every process of the server at once.
  void Kill();
  // Runs a client program of the server's (pactl, say) to its end; its exit status.
  int RunClient(const std::vector<std::string>& argv, std::string* output = nullptr) const;

  class Recording {
   public:
    explicit Recording(std::unique_ptr<Background> parec, std::filesystem::path file)
        : parec_(std::move(parec)), file_(std::move(file)) {}
    // Ends the recording; every sample the monitor gave, interleaved stereo.
    std::vector<float> Stop();

   private:
    std::unique_ptr<Background> parec_;  // the recorder
    std::filesystem::path file_;         // where it writes
  };
  // Starts recording the null sink's monitor and returns once the recorder is connected;
  // nullptr when it could not be started.
  std::unique_ptr<Recording> Record();

 private:
  SoundServer(std::filesystem::path folder, std::vector<std::string> env)
      : folder_(std::move(folder)), env_(std::move(env)) {}
  bool WaitUntilAnswering();

  std::filesystem::path folder_;                        // the runtime folder and logs
  std::vector<std::string> env_;                        // the environment of its processes
  std::vector<std::unique_ptr<Background>> processes_;  // the server's processes, in start order
  int recordings_ = 0;                                  // naming the recording files
};

// The first index of `heard` from which `sound` follows sample for sample, or -1.
long FindSound(const std::vector<float>& heard, const std::vector<float>& sound);

}  // namespace vek::testing
