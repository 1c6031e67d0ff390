// sound_fixture.h: a virtual screen with one window to be notified, a virtual sound card,
// and a wave file on disk.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <utility>
#include <vector>

#include "drivers/memory/screen.h"
#include "drivers/memory/sound.h"
#include "mci/testing.h"
#include "user/messages.h"
#include "user/testing.h"
#include "wave_builder.h"

namespace vek::testing {

using Notification = std::pair<WPARAM, LPARAM>;  // the code and the device identifier

class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallMemoryScreen();
    window_ = CreateTestWindow(WS_POPUP, 0, RECT{0, 0, 100, 100}, &DefWindowProcA);
    ASSERT_NE(window_, nullptr);
    card_ = &InstallSoundCard();
    data_ = Tone16(40);
    path_ = WriteTemp("tone.wav", WaveFile({.channels = 2, .rate = 8000, .bits = 16}, data_));
  }
  void TearDown() override {
    EXPECT_EQ(OpenSoundDevices(), 0u) << "a device was left open";
    std::filesystem::remove(path_);
    ResetWindows();
  }

  // Opens a device on `path`; its identifier, or 0.
  static MCIDEVICEID Open(const std::filesystem::path& path, const char* type = "waveaudio") {
    const std::string name = path.string();
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = type;
    open.lpstrElementName = name.c_str();
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)) !=
        0)
      return 0;
    return open.wDeviceID;
  }
  MCIERROR Play(MCIDEVICEID id) const {
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
    return mciSendCommandA(id, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
  }
  static MCIERROR Close(MCIDEVICEID id) { return mciSendCommandA(id, MCI_CLOSE, 0, 0); }

  // The MM_MCINOTIFY messages waiting for the window, taken from the queue; whatever else
  // is waiting is dispatched.
  std::vector<Notification> Notifications() const {
    std::vector<Notification> out;
    MSG msg{};
    while (vek::user::FetchMessage(vek::user::Fetch{.wait = false}, &msg)) {
      if (msg.hwnd == window_ && msg.message == MM_MCINOTIFY) {
        out.emplace_back(msg.wParam, msg.lParam);
      } else {
        DispatchMessageA(&msg);
      }
    }
    return out;
  }

  HWND window_ = nullptr;
  SoundCard* card_ = nullptr;
  Bytes data_;                  // the sound of path_
  std::filesystem::path path_;  // 16-bit stereo wave file
};

}  // namespace vek::testing
