// The device reads its file as it plays: what a file that cannot be read, or stops being
// readable during play, does to an open and a play, and memory running out in a command.
#include <unistd.h>

#include "alloc_failure.h"
#include "mci/wave_stream.h"
#include "sound_fixture.h"

namespace vek::testing {
namespace {

class WaveStreamTest : public SoundFixture {};

// Frames are read when the device takes them, not at the open: a file cut short during
// play fails the play (one MCI_NOTIFY_FAILURE) after the frames that were still there.
TEST_F(WaveStreamTest, AFileCutDuringPlayFailsThePlay) {
  const MCIDEVICEID id = Open(path_);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(Play(id), 0u);
  EXPECT_TRUE(card_->Advance(10));
  const auto whole = std::filesystem::file_size(path_);
  std::filesystem::resize_file(path_, whole - data_.size() / 2);
  EXPECT_FALSE(card_->Advance(30));
  EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_FAILURE, id}}));
  EXPECT_EQ(card_->Played(), Bytes(data_.begin(), data_.begin() + 40));
  EXPECT_EQ(Close(id), 0u);
}

// What the file at a path is, without opening a device: the vekctl view of a sound.
TEST_F(WaveStreamTest, DescribesAFileByPath) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("vek-sound-dir-" + std::to_string(::getpid()));
  std::filesystem::create_directory(folder);
  const auto piped = WriteTemp("piped.wav", [this] {
    Bytes file = WaveFile({.channels = 2, .rate = 8000, .bits = 16}, data_);
    for (const std::size_t at : {4u, 40u}) file[at] = file[at + 1] = file[at + 2] = file[at + 3] = 0xFF;
    return file;
  }());
  const auto garbage = WriteTemp("garbage.wav", Bytes(100, 'x'));
  struct Case {
    const char* name;
    std::filesystem::path path;
    mci::WaveStatus status;
    std::uint64_t frames;
    MCIERROR open_error;
  } cases[] = {
      {"a plain file", path_, mci::WaveStatus::Ok, 40, 0},
      {"sizes unknown", piped, mci::WaveStatus::Ok, 40, 0},
      {"not a wave file", garbage, mci::WaveStatus::Malformed, 0, MCIERR_INVALID_FILE},
      {"a folder", folder, mci::WaveStatus::NotFound, 0, MCIERR_FILE_NOT_FOUND},
      {"nothing there", folder / "none.wav", mci::WaveStatus::NotFound, 0, MCIERR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mci::Wave wave = mci::DescribeWaveFile(c.path.c_str());
    EXPECT_EQ(wave.status, c.status);
    EXPECT_EQ(wave.frames, c.frames);
    const std::string name = c.path.string();
    MCI_OPEN_PARMS open{0, 0, "waveaudio", name.c_str(), nullptr};
    const MCIERROR error =
        mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    EXPECT_EQ(error, c.open_error);
    if (!error) {
      EXPECT_EQ(Close(open.wDeviceID), 0u);
    }
  }
  std::filesystem::remove(piped);
  std::filesystem::remove(garbage);
  std::filesystem::remove(folder);
}

// Whichever allocation of an open or a play fails, the command returns
// MCIERR_OUT_OF_MEMORY, nothing stays open or playing, and the same commands succeed once
// memory is there again.
TEST_F(WaveStreamTest, MemoryRunningOutIsAnErrorNotAnException) {
  const std::string name = path_.string();
  int failed_opens = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    MCI_OPEN_PARMS open{0, 0, "waveaudio", name.c_str(), nullptr};
    MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(window_), 0, 0};
    MCIERROR open_error, play_error = 0;
    {
      FailingAllocations failing(FailFrom{nth});
      open_error =
          mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
      if (!open_error)
        play_error =
            mciSendCommandA(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    }
    if (open_error) {
      EXPECT_EQ(open_error, static_cast<MCIERROR>(MCIERR_OUT_OF_MEMORY));
      EXPECT_EQ(OpenSoundDevices(), 0u);
      EXPECT_EQ(card_->OpenOutputs(), 0u);
      ++failed_opens;
      continue;
    }
    if (play_error) {
      EXPECT_EQ(play_error, static_cast<MCIERROR>(MCIERR_OUT_OF_MEMORY));
      EXPECT_FALSE(card_->Playing());
      EXPECT_EQ(Close(open.wDeviceID), 0u);
      continue;
    }
    card_->FinishPlay();
    EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, open.wDeviceID}}));
    EXPECT_EQ(Close(open.wDeviceID), 0u);
    break;
  }
  EXPECT_GT(failed_opens, 0);
  EXPECT_TRUE(Notifications().empty());
}

}  // namespace
}  // namespace vek::testing
