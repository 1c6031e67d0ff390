// wave_device.h: one open "waveaudio" device: a wave file read into memory, the output it
// plays on, the play position and the notification still owed for the play in progress.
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
#include <vector>

#include "drivers/audio.h"
#include "mci/wave_file.h"

namespace vek::mci {

class WaveDevice final : public drivers::AudioEvents {
 public:
  explicit WaveDevice(MCIDEVICEID id) : id_(id) {}
  ~WaveDevice() { Close(); }

  // Reads the wave file at `path` and opens an output for it; 0 or the error. On an error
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
  std::size_t TotalFrames() const { return wave_.frames.size() / static_cast<std::size_t>(wave_.format.FrameBytes()); }

  const MCIDEVICEID id_;                          // the device's identifier
  std::vector<std::uint8_t> file_;                // the whole file; wave_ points into it
  Wave wave_;                                     // format and frames of the file
  std::unique_ptr<drivers::AudioOutput> output_;  // the output, while open

  std::mutex mutex_;                  // guards the fields below, shared with the audio thread
  std::condition_variable ended_;     // signalled when a play is over
  bool playing_ = false;              // a play was started and has not ended
  bool failed_ = false;               // the last play ended in a device failure
  std::size_t start_ = 0;             // frame at which the play in progress started
  std::size_t position_ = 0;          // current frame when nothing plays
  std::optional<HWND> owed_;          // window owed a notification for the play in progress
};

}  // namespace vek::mci
