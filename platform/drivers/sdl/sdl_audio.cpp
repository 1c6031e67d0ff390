// sdl_audio.cpp: SDL audio devices as outputs.
//
// Each output is an SDL audio device opened for 32-bit float frames at the file's rate, fed
// through SDL's queue. A watcher thread per play, the output's audio thread, keeps a little
// of the sound converted and queued ahead of the device, notices a device that has gone,
// and reports the end once the device has played the last frame. The queue being empty
// only means SDL has taken the last frames into its buffer, so two buffers of silence
// follow the sound, and the end is when SDL has taken those too (its own buffer and the
// back end's have then played the last frame). The end is judged by what the device has
// taken, never by a clock, so that a preloaded clock (faketime), which may jump or stand
// still, cannot hold the popup up. The device's buffer holds about 10 ms of sound: closing
// a device waits for two of them to drain, and the popup goes only once its sound is
// closed, so larger buffers would keep it on screen visibly after the sound has ended.
//
// Each output holds SDL's audio subsystem while open, so that closing the last one shuts the
// back end down.
#include "drivers/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "drivers/sdl/quiet_output.h"
#include "drivers/sdl/sample_conversion.h"

namespace vek::sdl {
namespace {

using namespace std::chrono_literals;
using drivers::AudioEvents;
using drivers::AudioFormat;

constexpr auto kQueueAhead = 250ms;             // sound kept queued ahead of the device
constexpr auto kWatchInterval = 5ms;            // how often the watcher looks

// Gives back this output's hold on SDL's audio subsystem; the last one shuts SDL down whole,
// with what it started on the side (its D-Bus connection among them), so that nothing of
// SDL outlives the last sound.
void ReleaseSdl() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

class SdlOutput final : public drivers::AudioOutput {
 public:
  SdlOutput(SDL_AudioDeviceID device, const SDL_AudioSpec& obtained, const AudioFormat& format, AudioEvents& events)
      : device_(device), spec_(obtained), format_(format), events_(events) {}
  ~SdlOutput() override {
    Stop();
    SDL_CloseAudioDevice(device_);
    ReleaseSdl();
  }

  bool Play(std::span<const std::uint8_t> frames) override {
    Stop();
    if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return false;
    frames_ = frames;
    handed_ = 0;
    padding_ = 0;
    stopping_ = false;
    // The first part is queued before the device runs, so the sound starts with the play.
    if (!QueueAhead()) return false;
    SDL_PauseAudioDevice(device_, 0);
    watcher_ = std::thread(&SdlOutput::Watch, this);
    return true;
  }

  std::size_t Stop() override {
    if (watcher_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      watcher_.join();
    }
    SDL_PauseAudioDevice(device_, 1);
    const std::size_t queued = SDL_GetQueuedAudioSize(device_) / OutputFrameBytes();
    SDL_ClearQueuedAudio(device_);
    // What is still queued is the silence behind the sound first, then the sound's end.
    const std::size_t queued_sound = queued > padding_ ? queued - padding_ : 0;
    const std::size_t played = handed_ > queued_sound ? handed_ - queued_sound : 0;
    handed_ = played;
    padding_ = 0;
    return played;
  }

 private:
  std::size_t OutputFrameBytes() const { return sizeof(float) * spec_.channels; }
  std::size_t TotalFrames() const { return frames_.size() / static_cast<std::size_t>(format_.FrameBytes()); }

  // Converts and queues frames until kQueueAhead of sound waits in SDL's queue or the
  // play's frames are all handed over; false when SDL refuses them.
  bool QueueAhead() {
    const std::size_t ahead = static_cast<std::size_t>(spec_.freq) * std::chrono::milliseconds(kQueueAhead).count() / 1000;
    const std::size_t frame_bytes = static_cast<std::size_t>(format_.FrameBytes());
    while (handed_ < TotalFrames()) {
      const std::size_t queued = SDL_GetQueuedAudioSize(device_) / OutputFrameBytes();
      if (queued >= ahead) break;
      const std::size_t count = std::min(TotalFrames() - handed_, ahead - queued);
      converted_.clear();
      ConvertFrames(format_, frames_.subspan(handed_ * frame_bytes, count * frame_bytes), converted_);
      if (SDL_QueueAudio(device_, converted_.data(), static_cast<Uint32>(converted_.size() * sizeof(float))) != 0)
        return false;
      handed_ += count;
    }
    return true;
  }

  // Queues the two buffers of silence that follow the sound; false when SDL refuses them.
  bool QueueSilence() {
    padding_ = 2 * std::size_t{spec_.samples};
    converted_.assign(padding_ * spec_.channels, 0.0f);
    return SDL_QueueAudio(device_, converted_.data(), static_cast<Uint32>(converted_.size() * sizeof(float))) == 0;
  }

  // The watcher naps between looks with a relative sleep, not a timed wait on a condition,
  // which would sleep until an instant of a clock that a preloaded clock may fake.
  void Watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
      lock.unlock();
      std::this_thread::sleep_for(kWatchInterval);
      lock.lock();
      if (stopping_) return;
      const bool failed = SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED || !QueueAhead() ||
                          (handed_ == TotalFrames() && padding_ == 0 && !QueueSilence());
      if (failed) {
        lock.unlock();
        events_.PlayFailed();
        return;
      }
      if (padding_ != 0 && SDL_GetQueuedAudioSize(device_) == 0) {
        lock.unlock();
        events_.PlayEnded();
        return;
      }
    }
  }

  const SDL_AudioDeviceID device_;          // the open SDL device
  const SDL_AudioSpec spec_;                // what it was opened with
  const AudioFormat format_;                // of the frames it is given
  AudioEvents& events_;                     // where the play's end and failures go
  std::span<const std::uint8_t> frames_;    // the play's frames
  std::size_t handed_ = 0;                  // frames queued so far (after Stop: played)
  std::size_t padding_ = 0;                 // frames of silence queued behind the sound
  std::vector<float> converted_;            // frames being queued
  std::thread watcher_;                     // the play's audio thread
  std::mutex mutex_;                        // guards stopping_
  bool stopping_ = false;                   // the watcher is to end
};

// Frames of the device's buffer for a rate: a power of two, about 10 ms of sound.
Uint16 DeviceFrames(int rate) {
  Uint16 frames = 64;
  while (frames < 4096 && frames * 2 <= rate / 80) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

class SdlAudioDriver final : public drivers::AudioDriver {
 public:
  std::unique_ptr<drivers::AudioOutput> Open(const AudioFormat& format, AudioEvents& events) override {
    QuietOutput();
    // SDL would otherwise catch SIGINT and SIGTERM for an event loop that vek does not run,
    // and a popup with its sound playing could no longer be ended by them (at logout, say).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(OutputChannels(format.channels));
    want.samples = DeviceFrames(format.rate);
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our frames to whatever the hardware takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      ReleaseSdl();
      return nullptr;
    }
    return std::make_unique<SdlOutput>(device, have, format, events);
  }
};

}  // namespace

std::unique_ptr<drivers::AudioDriver> NewAudioDriver() { return std::make_unique<SdlAudioDriver>(); }

}  // namespace vek::sdl
