// audio.h: the interface between the "waveaudio" device and a sound output.
//
// The device reads the wave file's header; a driver opens an output for the file's format
// and plays a run of its frames, reading them from an AudioSource a little ahead of the
// hardware as it plays and converting them to whatever the hardware takes, so that no
// sound is ever held in memory whole. The end of a play and a failure of the device come
// back through AudioEvents, from the driver's own threads.
//
// Two drivers implement it: the SDL driver (a module loaded on first use) and the memory
// driver (a virtual sound card for tests). Both reach the layer through the C table of
// audio_table.h, so that the module and the layer share no C++ runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "drivers/audio_table.h"

namespace vek::drivers {

enum class SampleType {
  Integer,  // unsigned for 8 bits, signed two's complement for 16, 24 and 32
  Float,    // IEEE 754, 32 or 64 bits
};

// Frames as a wave file stores them: little-endian samples, channels interleaved.
struct AudioFormat {
  SampleType type = SampleType::Integer;  // how a sample is coded
  int bits = 16;                          // bits of one sample: 8, 16, 24, 32 or 64
  int channels = 2;                       // samples in a frame, 1 to 8, in the wave order
  int rate = 44100;                       // frames per second

  int FrameBytes() const { return channels * (bits / 8); }
};

// The frames of one sound, read as they are played. Read from the driver's threads.
class AudioSource {
 public:
  virtual std::uint64_t Frames() const = 0;  // whole frames in the sound
  // Fills `out`, a whole number of frames, with the sound from frame `first` on; the
  // frames asked for lie inside the sound. false when they cannot be read.
  virtual bool Read(std::uint64_t first, std::span<std::uint8_t> out) = 0;

 protected:
  ~AudioSource() = default;
};

// What an output reports about the play it was given. Called on one of the driver's
// threads, at most once per play, and never after Stop() or the output's destruction has
// returned.
class AudioEvents {
 public:
  virtual void PlayEnded() = 0;   // the device has taken the last frame
  virtual void PlayFailed() = 0;  // the device failed, or the sound could not be read;
                                  // nothing more will be played

 protected:
  ~AudioEvents() = default;
};

// One open output. Its destructor stops any play and releases the device.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Starts playing `source` from frame `first` to its end; the source, in the output's
  // format, stays valid until the play has ended or Stop() has returned. A play still going
  // is stopped first. false when the device cannot start it; no event comes for a play
  // that did not start.
  virtual bool Play(AudioSource& source, std::uint64_t first) = 0;
  // Stops the play at once and returns how many of its frames the device had taken.
  virtual std::uint64_t Stop() = 0;
};

class AudioDriver {
 public:
  virtual ~AudioDriver() = default;

  // An output for `format` that reports to `events`, or nullptr when there is no output
  // device. `events` outlives the output. Closing an output does not wait for sound that
  // has already ended to drain.
  virtual std::unique_ptr<AudioOutput> Open(const AudioFormat& format, AudioEvents& events) = 0;
};

// The driver the layer uses: the one a test installed, else the SDL module opened on first
// use. nullptr when the module cannot be loaded.
AudioDriver* Audio();
// Replaces the driver (tests); nullptr leaves the layer with none. No output of the old
// driver may still be open. The driver is reached through its table, as a module's is.
void InstallAudio(std::unique_ptr<AudioDriver> driver);

// The module's side of the boundary: a table lending `driver` (nullptr for none), released
// with it by the table's close.
const vek_audio_table* ExportAudio(std::unique_ptr<AudioDriver> driver);
// The layer's side: a driver working through `table` and closing it when destroyed;
// nullptr, the table closed, when it is null or older than the layer's version.
std::unique_ptr<AudioDriver> ImportAudio(const vek_audio_table* table);

}  // namespace vek::drivers
