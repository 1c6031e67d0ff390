// The real path: the SDL module loaded on first use, playing through SDL's disk driver
// (which writes what the device was given to a file) and probing the machine's back ends.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "alloc_failure.h"
#include "sound_fixture.h"

namespace vek::testing {
namespace {

class DiskPlayTest : public SoundFixture {};

std::vector<float> ReadFloats(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

// What the device was given is the file's sound, once, from its first sample to its last,
// with only silence around it; the play ends with one notification, and closing the
// device leaves nothing open.
TEST_F(DiskPlayTest, TheDeviceIsGivenTheFileOnce) {
  const auto output =
      std::filesystem::temp_directory_path() / ("vek-sound-disk-" + std::to_string(::getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  UseAudioModule();

  const MCIDEVICEID id = Open(path_);
  ASSERT_NE(id, 0u);
  MCI_PLAY_PARMS play{};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
  ASSERT_EQ(mciSendCommandA(id, MCI_PLAY, MCI_NOTIFY | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&play)), 0u);
  EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
  EXPECT_EQ(Close(id), 0u);
  EXPECT_EQ(OpenSoundDevices(), 0u);
  // The device closes behind the close command; dropping the driver waits for it, and so
  // for the disk driver's last write.
  UseAudioModule();

  // The file's 16-bit samples as the float frames the device was opened with.
  std::vector<float> expected;
  for (std::size_t i = 0; i + 1 < data_.size(); i += 2)
    expected.push_back(static_cast<float>(static_cast<std::int16_t>(data_[i] | data_[i + 1] << 8)) /
                       32768.0f);
  const std::vector<float> written = ReadFloats(output);
  std::filesystem::remove(output);

  const auto first = std::find_if(written.begin(), written.end(), [](float s) { return s != 0; });
  ASSERT_NE(first, written.end());
  ASSERT_GE(written.end() - first, static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), first));
  EXPECT_TRUE(std::all_of(first + static_cast<std::ptrdiff_t>(expected.size()), written.end(),
                          [](float s) { return s == 0; }));
}

// Through the real module too, an allocation that fails anywhere in a play is
// MCIERR_OUT_OF_MEMORY and leaves nothing playing and no notification owed: the device
// closes without a word, and the play succeeds once memory is there again.
TEST_F(DiskPlayTest, MemoryRunningOutInThePlayIsAnError) {
  const auto output =
      std::filesystem::temp_directory_path() / ("vek-sound-oom-" + std::to_string(::getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  UseAudioModule();
  int failed_plays = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    ASSERT_LT(nth, 100u) << "the play never succeeded";
    const MCIDEVICEID id = Open(path_);
    ASSERT_NE(id, 0u);
    MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(window_), 0, 0};
    MCIERROR error;
    {
      FailingAllocations failing(FailFrom{nth});
      error = mciSendCommandA(id, MCI_PLAY, MCI_NOTIFY | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&play));
    }
    EXPECT_EQ(Close(id), 0u);
    if (error) {
      EXPECT_EQ(error, static_cast<MCIERROR>(MCIERR_OUT_OF_MEMORY));
      EXPECT_TRUE(Notifications().empty());
      ++failed_plays;
      continue;
    }
    EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
    break;
  }
  EXPECT_GT(failed_plays, 0) << "no allocation of the play was made to fail";
  UseAudioModule();
  std::filesystem::remove(output);
}

// Probing for a device through SDL's own choice of back ends (ALSA's configuration errors
// among them, on a machine without a sound card) writes nothing to stdout or stderr.
TEST_F(DiskPlayTest, OpeningADeviceKeepsTheConsoleQuiet) {
  unsetenv("SDL_AUDIODRIVER");
  UseAudioModule();
  const auto console =
      std::filesystem::temp_directory_path() / ("vek-sound-console-" + std::to_string(::getpid()));
  const int capture = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  std::fflush(stdout);
  const int saved_out = ::dup(1), saved_err = ::dup(2);
  ::dup2(capture, 1);
  ::dup2(capture, 2);

  const MCIDEVICEID id = Open(path_);  // a device or none, as the machine has
  if (id) Close(id);
  UseAudioModule();  // waits for the device's close, which runs behind Close

  std::fflush(stdout);
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  ::close(saved_out);
  ::close(saved_err);
  ::close(capture);
  EXPECT_EQ(std::filesystem::file_size(console), 0u);
  std::filesystem::remove(console);
}

}  // namespace
}  // namespace vek::testing
