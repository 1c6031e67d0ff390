// sound.h: the virtual sound card, an audio driver for tests.
//
// Nothing plays by itself on the card: a test decides when the device has played some
// frames, when the play has ended and when the device fails, and reads back every byte the
// card has played. The card's events come from a thread of its own, as a real device's
// come from its audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "drivers/audio.h"

namespace vek::drivers {
class MemoryOutput;
}

namespace vek::testing {

class SoundCard {
 public:
  std::size_t OpenOutputs() const;           // outputs open on the card now
  drivers::AudioFormat Format() const;       // the format of the output opened last
  bool Playing() const;                      // a play is in progress
  std::vector<std::uint8_t> Played() const;  // every byte played so far, in order

  // The device plays the next `frames` frames of the play in progress (fewer at its end),
  // reading them from the play's sound. When they cannot be read, the device reports a
  // failure and Advance returns false.
  bool Advance(std::uint64_t frames);
  // The device plays the rest of the play in progress, and reports its end (or a failure,
  // when the rest cannot be read).
  void FinishPlay();
  // The device fails during the play in progress, and reports it.
  void BreakPlay();
  // From now on the device refuses (true) or accepts (false) new plays.
  void RefusePlays(bool refuse);

 private:
  friend class drivers::MemoryOutput;
  drivers::MemoryOutput* Current() const;  // the output whose play is in progress, or nullptr
  void Report(bool ended);                 // ends the play in progress, reporting as told

  mutable std::mutex mutex_;                     // guards the fields below and the outputs' plays
  std::mutex events_;                            // held while an event is being delivered
  std::vector<drivers::MemoryOutput*> outputs_;  // open outputs, oldest first
  drivers::AudioFormat format_;                  // of the output opened last
  std::vector<std::uint8_t> played_;             // bytes played by every play
  bool refuse_ = false;                          // Play() fails
};

// Installs a new virtual card as the layer's audio driver and returns it; with `present`
// false the card has no output device and every open fails. The card lives until the next
// install and its last output are gone.
SoundCard& InstallSoundCard(bool present = true);

}  // namespace vek::testing
