// StartSound: what the popup relies on for each way a start can go.
#include "popup/sound.h"
#include "sound_fixture.h"

namespace vek::testing {
namespace {

class StartSoundTest : public SoundFixture {};

// A start that fails returns the error of the command that failed (for a refused play the
// play's, not the close's), leaves no device or output open and sends no notification.
TEST_F(StartSoundTest, AFailedStartLeavesNothingOpen) {
  const auto malformed =
      WriteTemp("malformed.wav", Bytes{'R', 'I', 'F', 'F', 0xFF, 0xFF, 0, 0, 'W', 'A', 'V', 'E'});
  const auto adpcm = WriteTemp("adpcm.wav", WaveFile({.tag = 2, .bits = 4, .block_align = 256}, data_));
  struct Case {
    const char* name;
    std::filesystem::path path;
    bool device;        // the card has an output device
    bool refuse_plays;  // the device refuses to start a play
    MCIERROR error;
  } cases[] = {
      {"missing file", path_.string() + ".missing", true, false, MCIERR_FILE_NOT_FOUND},
      {"malformed file", malformed, true, false, MCIERR_INVALID_FILE},
      {"unplayable format", adpcm, true, false, MCIERR_WAVE_OUTPUTSUNSUITABLE},
      {"no output device", path_, false, false, MCIERR_HARDWARE},
      {"play refused", path_, true, true, MCIERR_HARDWARE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundCard& card = InstallSoundCard(c.device);
    card.RefusePlays(c.refuse_plays);
    EXPECT_EQ(StartSound(window_, c.path.c_str()), c.error);
    EXPECT_EQ(OpenSoundDevices(), 0u);
    EXPECT_EQ(card.OpenOutputs(), 0u);
    EXPECT_TRUE(Notifications().empty());
  }
  std::filesystem::remove(malformed);
  std::filesystem::remove(adpcm);
}

// A start returns 0 while the sound is still playing; once the device has played it all,
// exactly one notification arrives, carrying the identifier of the device the start
// opened, which then closes it. The card played the file's sound once.
TEST_F(StartSoundTest, ASuccessfulStartNotifiesOnceWithItsDevice) {
  const MCIDEVICEID other = Open(path_);  // so that the start's device is not the only one
  ASSERT_NE(other, 0u);

  ASSERT_EQ(StartSound(window_, path_.c_str()), 0u);
  EXPECT_TRUE(card_->Playing());
  EXPECT_TRUE(Notifications().empty());
  EXPECT_EQ(OpenSoundDevices(), 2u);

  card_->FinishPlay();
  const std::vector<Notification> got = Notifications();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_NE(got[0].second, 0);
  EXPECT_NE(got[0].second, static_cast<LPARAM>(other));
  EXPECT_EQ(card_->Played(), data_);

  EXPECT_EQ(Close(static_cast<MCIDEVICEID>(got[0].second)), 0u);
  EXPECT_EQ(OpenSoundDevices(), 1u);
  EXPECT_EQ(Close(other), 0u);
  EXPECT_EQ(card_->OpenOutputs(), 0u);
  EXPECT_TRUE(Notifications().empty());
}

// A device that fails while the sound plays still ends the play with one notification,
// MCI_NOTIFY_FAILURE, for the start's device.
TEST_F(StartSoundTest, AFailureDuringPlayNotifiesOnce) {
  ASSERT_EQ(StartSound(window_, path_.c_str()), 0u);
  card_->Advance(10);
  card_->BreakPlay();
  const std::vector<Notification> got = Notifications();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, static_cast<WPARAM>(MCI_NOTIFY_FAILURE));
  EXPECT_EQ(Close(static_cast<MCIDEVICEID>(got[0].second)), 0u);
  EXPECT_EQ(OpenSoundDevices(), 0u);
  EXPECT_TRUE(Notifications().empty());
}

}  // namespace
}  // namespace vek::testing
