// The "waveaudio" device through mciSendCommandA: how plays end, identifiers, and the
// commands and flags it refuses.
#include "sound_fixture.h"

namespace vek::testing {
namespace {

class MciTest : public SoundFixture {};

// Whatever ends a play, it gets exactly one notification: a close before the end aborts
// it, a new play supersedes it (and the new play, from where the first had got to, ends
// normally), so the card plays the sound once through.
TEST_F(MciTest, EveryPlayEndsWithOneNotification) {
  MCIDEVICEID id = Open(path_);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(Play(id), 0u);
  card_->Advance(15);
  ASSERT_EQ(Play(id), 0u);
  EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_SUPERSEDED, id}}));
  card_->FinishPlay();
  EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
  EXPECT_EQ(card_->Played(), data_);
  EXPECT_EQ(Close(id), 0u);
  EXPECT_TRUE(Notifications().empty());

  id = Open(path_);
  ASSERT_EQ(Play(id), 0u);
  EXPECT_EQ(Close(id), 0u);
  EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_ABORTED, id}}));
  card_->FinishPlay();  // nothing is playing any more: no second word on the closed play
  EXPECT_TRUE(Notifications().empty());
}

// Identifiers are small, nonzero and distinct among open devices; a closed one is free
// for the next open. The type name matches without regard to case.
TEST_F(MciTest, IdentifiersAreSmallAndUnique) {
  const MCIDEVICEID a = Open(path_), b = Open(path_, "WaveAudio"), c = Open(path_, "WAVEAUDIO");
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(c, 3u);
  EXPECT_EQ(Close(b), 0u);
  EXPECT_EQ(Open(path_), 2u);
  EXPECT_EQ(OpenSoundDevices(), 3u);
  for (const MCIDEVICEID id : {a, b, c}) EXPECT_EQ(Close(id), 0u);
  EXPECT_EQ(Close(b), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
}

// Commands, flags and blocks the device does not carry out fail with the platform's code
// and change nothing: the open device still plays afterwards.
TEST_F(MciTest, RefusesWhatItDoesNotCarryOut) {
  const MCIDEVICEID id = Open(path_);
  ASSERT_EQ(id, 1u);
  const std::string file = path_.string();
  MCI_OPEN_PARMS open{0, 0, "waveaudio", file.c_str(), "alias"};
  MCI_OPEN_PARMS sequencer{0, 0, "sequencer", file.c_str(), nullptr};
  MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(window_), 0, 10};
  const auto block = [](auto& parms) { return reinterpret_cast<DWORD_PTR>(&parms); };
  constexpr DWORD_PTR kTypeElement = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT;
  constexpr UINT kSeek = 0x0807, kStop = 0x0808, kStatus = 0x0814;  // commands of other devices
  struct Case {
    const char* name;
    MCIDEVICEID device;
    UINT command;
    DWORD_PTR flags;
    DWORD_PTR parms;
    MCIERROR error;
  } cases[] = {
      {"open without a block", 0, MCI_OPEN, kTypeElement, 0, MCIERR_NULL_PARAMETER_BLOCK},
      {"another device type", 0, MCI_OPEN, kTypeElement, block(sequencer), MCIERR_INVALID_DEVICE_NAME},
      {"open without a type", 0, MCI_OPEN, MCI_OPEN_ELEMENT, block(open), MCIERR_DEVICE_TYPE_REQUIRED},
      {"open without a file", 0, MCI_OPEN, MCI_OPEN_TYPE, block(open), MCIERR_FILENAME_REQUIRED},
      {"open shareable", 0, MCI_OPEN, kTypeElement | MCI_OPEN_SHAREABLE, block(open),
       MCIERR_UNSUPPORTED_FUNCTION},
      {"open with an alias", 0, MCI_OPEN, kTypeElement | MCI_OPEN_ALIAS, block(open),
       MCIERR_UNSUPPORTED_FUNCTION},
      {"open by type id", 0, MCI_OPEN, MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT, block(open),
       MCIERR_UNSUPPORTED_FUNCTION},
      {"open with notify", 0, MCI_OPEN, kTypeElement | MCI_NOTIFY, block(open), MCIERR_UNSUPPORTED_FUNCTION},
      {"play to a position", id, MCI_PLAY, MCI_NOTIFY | MCI_TO, block(play), MCIERR_UNSUPPORTED_FUNCTION},
      {"play from a position", id, MCI_PLAY, MCI_FROM, block(play), MCIERR_UNSUPPORTED_FUNCTION},
      {"notify without a block", id, MCI_PLAY, MCI_NOTIFY, 0, MCIERR_NULL_PARAMETER_BLOCK},
      {"play on no device", 7, MCI_PLAY, MCI_NOTIFY, block(play), MCIERR_INVALID_DEVICE_ID},
      {"play on device 0", 0, MCI_PLAY, MCI_NOTIFY, block(play), MCIERR_INVALID_DEVICE_ID},
      {"close with notify", id, MCI_CLOSE, MCI_NOTIFY, block(play), MCIERR_UNSUPPORTED_FUNCTION},
      {"close of no device", 7, MCI_CLOSE, 0, 0, MCIERR_INVALID_DEVICE_ID},
      {"stop", id, kStop, 0, 0, MCIERR_UNSUPPORTED_FUNCTION},
      {"status", id, kStatus, 0, 0, MCIERR_UNSUPPORTED_FUNCTION},
      {"seek", id, kSeek, 0, 0, MCIERR_UNSUPPORTED_FUNCTION},
      {"the last command number", id, 0x0FFF, 0, 0, MCIERR_UNSUPPORTED_FUNCTION},
      {"just below the commands", id, 0x07FF, 0, 0, MCIERR_UNRECOGNIZED_COMMAND},
      {"not a command", id, 0x1234, 0, 0, MCIERR_UNRECOGNIZED_COMMAND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mciSendCommandA(c.device, c.command, c.flags, c.parms), c.error);
    EXPECT_EQ(OpenSoundDevices(), 1u);
    EXPECT_FALSE(card_->Playing());
  }
  EXPECT_TRUE(Notifications().empty());
  ASSERT_EQ(Play(id), 0u);
  card_->FinishPlay();
  EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
  EXPECT_EQ(Close(id), 0u);
}

}  // namespace
}  // namespace vek::testing
