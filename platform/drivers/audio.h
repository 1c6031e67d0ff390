// audio.h: the interface between the "waveaudio" device and a sound output.
//
// The device reads the wave file and keeps its frames; a driver only opens an output for
// the file's format and plays a run of those frames on it, converting them to whatever the
// hardware takes. The end of a play and a failure of the device come back through
// AudioEvents, from the driver's own audio thread.
//
// Two drivers implement it: the SDL driver (a module loaded on first use) and the memory
// driver (a virtual sound card for tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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

// What an output reports about the play it was given. Called on the driver's audio thread,
// at most once per play, and never after Stop() or the output's destruction has returned.
class AudioEvents {
 public:
  virtual void PlayEnded() = 0;   // the device has played the last frame
  virtual void PlayFailed() = 0;  // the device failed; nothing more will be played

 protected:
  ~AudioEvents() = default;
};

// One open output. Its destructor stops any play and releases the device.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Starts playing `frames`, whole frames in the output's format, which stay valid until
  // the play has ended or Stop() has returned. A play still going is stopped first. false
  // when the device cannot start it; no event comes for a play that did not start.
  virtual bool Play(std::span<const std::uint8_t> frames) = 0;
  // Stops the play at once and returns how many of its frames the device had played.
  virtual std::size_t Stop() = 0;
};

class AudioDriver {
 public:
  virtual ~AudioDriver() = default;

  // An output for `format` that reports to `events`, or nullptr when there is no output
  // device. `events` outlives the output.
  virtual std::unique_ptr<AudioOutput> Open(const AudioFormat& format, AudioEvents& events) = 0;
};

// The driver the layer uses: the one a test installed, else the SDL module opened on first
// use. nullptr when the module cannot be loaded.
AudioDriver* Audio();
// Replaces the driver (tests); nullptr leaves the layer with none. No output of the old
// driver may still be open.
void InstallAudio(std::unique_ptr<AudioDriver> driver);

}  // namespace vek::drivers

// The entry point of an audio module: a new driver, or nullptr.
extern "C" vek::drivers::AudioDriver* vek_audio_module_open();
