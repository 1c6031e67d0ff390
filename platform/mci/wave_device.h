// wave_device.h: one open "waveaudio" device: its wave file, read as it plays, the output
// it plays on, the play position and the notification still owed for the play in progress.
//
// Commands come from any thread, one at a time for a device (mci.cpp serialises them); the
// output's events come from its audio thread. The rule that keeps the notification exact:
// whoever ends a play (its end, a failure, a new play, the close) takes the owed
// notification under the lock and posts it; whoever comes second finds none.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "drivers/audio.h"
#include "mci/wave_stream.h"

namespace vek::mci {

class WaveDevice final : public drivers::AudioEvents {
 public:
  explicit WaveDevice(MCIDEVICEID id) : id_(id) {}
  ~WaveDevice() { Close(); }

  // Opens the wave file at `path`, reads its header and opens an output for it; 0 or the error. On an error
  // nothing stays open.
  MCIERROR Open(const char* path);
  // Plays from the current position to the end. With `notify`, the end is posted to
  // `window`; with `wait`, returns only when the play is over. 0 or the error.
  MCIERROR Play(std::optional<HWND> notify, bool wait);
  // Ends the play in progress (its notification says so) and releases the output.
  void Close();

 private:
  void PlayEnded() override;
  void PlayFailed() override;
  // Posts the owed notification, if any, with `code`. Called with mutex_ held.
  void Notify(WPARAM code);
  std::uint64_t TotalFrames() const { return file_.Frames(); }

  const MCIDEVICEID id_;                          // the device's identifier
  WaveStream file_;                               // the wave file, open
  std::unique_ptr<drivers::AudioOutput> output_;  // the output, while open

  std::mutex mutex_;               // guards the fields below, shared with the audio thread
  std::condition_variable ended_;  // signalled when a play is over
  bool playing_ = false;           // a play was started and has not ended
  bool failed_ = false;            // the last play ended in a device failure
  std::uint64_t start_ = 0;        // frame at which the play in progress started
  std::uint64_t position_ = 0;     // current frame when nothing plays
  std::optional<HWND> owed_;       // window owed a notification for the play in progress
};

}  // namespace vek::mci
