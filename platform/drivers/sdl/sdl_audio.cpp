// sdl_audio.cpp: SDL audio devices as outputs.
//
// Each output is an SDL audio device opened for 32-bit float frames at the file's rate, with
// a buffer of about 46 ms, large enough to play without gaps on a loaded machine. Its
// callback, on SDL's audio thread, copies frames from a ring of converted sound; the play's
// own thread (the reader) keeps the ring filled from the sound's file a few device buffers
// ahead, so that no sound is ever held whole, and delivers the play's events.
//
// The end is known from the frames the device took. On its own audio thread, SDL asks for a
// buffer only when the back end has taken the one before, so the first callback after the
// one that handed over the sound's last frame marks the play ended. (It cannot be reported
// sooner: PulseAudio takes a buffer in pieces as the server asks, and SDL stops handing it
// over, part written, once the device is closed.) PipeWire's back end calls from the
// server's cycle instead: it queues each buffer as the callback returns, and the server
// has taken it when its next cycle asks for another.
// No clock judges it, so a preloaded clock (faketime), which may jump or
// stand still, cannot hold the popup up. The reader sleeps until the callback says the ring
// has room or the play is over; it does not poll. Its waits have a relative timeout on the
// kernel's own clock, and a run of them in which the device took nothing while sound was
// waiting means the device has stopped answering: the play fails.
//
// Closing a device makes SDL wait for two device buffers to drain, though a sound that has
// ended has nothing left in them to hear: outputs are closed on a thread of the driver's
// own, so the close returns at once; the driver waits for those threads when it goes.
// Every call that starts, opens, closes or shuts down SDL's audio holds one lock, since SDL
// does not take those calls from two threads at once.
#include "drivers/sdl/sdl_audio.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "drivers/sdl/quiet_output.h"
#include "drivers/sdl/sample_conversion.h"

namespace vek::sdl {
namespace {

using drivers::AudioEvents;
using drivers::AudioFormat;
using drivers::AudioSource;

constexpr std::size_t kRingBuffers = 8;  // device buffers of sound the ring holds
constexpr int kIdleWaitMs = 250;         // the reader's longest sleep
constexpr int kIdleWaitsToFail = 8;      // sleeps without a frame taken: the device is gone

std::mutex& SdlLock() {
  static std::mutex lock;
  return lock;
}

// Gives back an output's hold on SDL's audio subsystem; the last one shuts SDL down whole,
// with what it started on the side (its D-Bus connection among them), so that nothing of
// SDL outlives the last sound. Called with SdlLock() held.
void ReleaseSdl() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
    SDL_Quit();
    EndQuietOutput();
  }
}

void CloseDevice(SDL_AudioDeviceID device) {
  std::lock_guard lock(SdlLock());
  SDL_CloseAudioDevice(device);
  ReleaseSdl();
}

// The threads closing devices, waited for when the driver and every output it opened are
// gone (at exit, an open device may outlive the driver).
class Closer {
 public:
  ~Closer() {
    std::lock_guard lock(mutex_);
    for (std::thread& thread : threads_) thread.join();
  }

  void Close(SDL_AudioDeviceID device) {
    try {
      std::lock_guard lock(mutex_);
      threads_.emplace_back(&CloseDevice, device);
    } catch (const std::exception&) {
      CloseDevice(device);  // no thread to be had: close it here, waiting as SDL does
    }
  }

 private:
  std::mutex mutex_;                  // guards threads_
  std::vector<std::thread> threads_;  // one per closed output
};

enum class PlayState {
  Idle,     // no play, or it was stopped: the callback plays silence
  Playing,  // the callback takes frames from the ring
  Ended,    // the device took the last frame
  Failed,   // the device is gone, or the sound could not be read
};

class SdlOutput final : public drivers::AudioOutput {
 public:
  SdlOutput(const AudioFormat& format, AudioEvents& events, std::shared_ptr<Closer> closer)
      : format_(format),
        events_(events),
        closer_(std::move(closer)),
        wakeup_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~SdlOutput() override {
    Stop();
    if (device_) closer_->Close(device_);
    if (wakeup_ >= 0) ::close(wakeup_);
  }

  // Opens the SDL device; false when there is none. Called with SdlLock() held, after the
  // output has its place in memory, which the callback is given.
  bool OpenDevice(const SDL_AudioSpec& want) {
    if (wakeup_ < 0) return false;
    SDL_AudioSpec have{};
    // SDL converts our frames to whatever the hardware takes. Only the buffer's size may
    // change: when the back end picks another, SDL would otherwise put a stream between the
    // callback and the device, which keeps part of the last buffer back from the device.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (!device_) return false;
    channels_ = have.channels;
    ring_.resize(kRingBuffers * have.samples * static_cast<std::size_t>(channels_));
    return true;
  }

  bool Play(AudioSource& source, std::uint64_t first) override {
    Stop();
    if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return false;
    {
      std::lock_guard lock(mutex_);
      source_ = &source;
      next_ = first;
      taken_ = 0;
      ring_start_ = ring_size_ = 0;
      stopping_ = false;
    }
    // The ring is filled before the device runs, so the sound starts with the play.
    if (!Fill()) return false;
    try {
      reader_ = std::thread(&SdlOutput::Read, this);
    } catch (const std::system_error&) {
      return false;
    }
    {
      SDL_LockAudioDevice(device_);
      std::lock_guard lock(mutex_);
      state_ = PlayState::Playing;
      SDL_UnlockAudioDevice(device_);
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  std::uint64_t Stop() override {
    {
      std::lock_guard lock(mutex_);
      state_ = PlayState::Idle;
      stopping_ = true;
    }
    if (reader_.joinable()) {
      Wake();
      reader_.join();
    }
    if (device_) SDL_PauseAudioDevice(device_, 1);
    std::lock_guard lock(mutex_);
    return taken_;
  }

  static void SDLCALL Callback(void* self, Uint8* stream, int length) {
    static_cast<SdlOutput*>(self)->Take(reinterpret_cast<float*>(stream),
                                        static_cast<std::size_t>(length) / sizeof(float));
  }

 private:
  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeup_, &one, sizeof one);
  }

  // SDL's audio thread: fills `count` samples of the device's buffer.
  void Take(float* out, std::size_t count) {
    std::lock_guard lock(mutex_);
    std::size_t copied = 0;
    if (state_ == PlayState::Playing && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
      // The back end lost the device; SDL goes on calling with nowhere to play.
      state_ = PlayState::Failed;
      Wake();
    }
    if (state_ == PlayState::Playing && ring_size_ == 0 && next_ == source_->Frames()) {
      // SDL asks for the next buffer only once the back end has taken the last one, and
      // the last one held the sound's last frame.
      state_ = PlayState::Ended;
      Wake();
    }
    if (state_ == PlayState::Playing) {
      const std::size_t wanted = std::min(count, ring_size_);
      while (copied < wanted) {
        const std::size_t run = std::min(wanted - copied, ring_.size() - ring_start_);
        std::copy_n(ring_.begin() + static_cast<std::ptrdiff_t>(ring_start_), run, out + copied);
        ring_start_ = (ring_start_ + run) % ring_.size();
        ring_size_ -= run;
        copied += run;
      }
      taken_ += copied / static_cast<std::size_t>(channels_);
      // The ring has just fallen to half: the reader tops it up.
      if (ring_size_ <= ring_.size() / 2 && ring_size_ + copied > ring_.size() / 2) Wake();
    }
    std::fill(out + copied, out + count, 0.0f);
  }

  // Reads and converts frames from the sound until the ring is full or the sound is all
  // read; false when the sound cannot be read. The file is read without the lock, so the
  // callback never waits for the disk.
  bool Fill() {
    const std::size_t frame_bytes = static_cast<std::size_t>(format_.FrameBytes());
    for (;;) {
      std::uint64_t at;
      std::size_t room;
      {
        std::lock_guard lock(mutex_);
        at = next_;
        room = (ring_.size() - ring_size_) / static_cast<std::size_t>(channels_);
        room = static_cast<std::size_t>(std::min<std::uint64_t>(room, source_->Frames() - at));
      }
      if (room == 0) return true;
      raw_.resize(room * frame_bytes);
      if (!source_->Read(at, raw_)) return false;
      converted_.clear();
      ConvertFrames(format_, raw_, converted_);
      std::lock_guard lock(mutex_);
      std::size_t end = (ring_start_ + ring_size_) % ring_.size();
      for (std::size_t i = 0; i < converted_.size(); ++i, end = (end + 1) % ring_.size())
        ring_[end] = converted_[i];
      ring_size_ += converted_.size();
      next_ = at + room;
    }
  }

  // The play's thread: keeps the ring filled and reports how the play went.
  void Read() {
    pthread_setname_np(pthread_self(), "vek-sound");
    int idle_waits = 0;
    std::uint64_t taken_before = 0;
    for (;;) {
      pollfd wait{wakeup_, POLLIN, 0};
      const int woken = ::poll(&wait, 1, kIdleWaitMs);
      if (woken > 0) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = ::read(wakeup_, &count, sizeof count);
      }
      PlayState state;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        state = state_;
        if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) state = state_ = PlayState::Failed;
        // A wait that ran out with nothing taken while sound was waiting for the device.
        idle_waits = taken_ == taken_before && woken == 0 ? idle_waits + 1 : 0;
        taken_before = taken_;
        if (idle_waits == kIdleWaitsToFail) state = state_ = PlayState::Failed;
      }
      if (state == PlayState::Playing && !Fill()) state = PlayState::Failed;
      if (state == PlayState::Ended || state == PlayState::Failed) {
        {
          // A play being stopped ends without a word.
          std::lock_guard lock(mutex_);
          if (stopping_) return;
          state_ = state;
        }
        return state == PlayState::Ended ? events_.PlayEnded() : events_.PlayFailed();
      }
    }
  }

  const AudioFormat format_;              // of the sound's frames
  AudioEvents& events_;                   // where the play's end and failures go
  const std::shared_ptr<Closer> closer_;  // closes the device when the output goes
  const int wakeup_;                      // eventfd: the callback wakes the reader through it
  SDL_AudioDeviceID device_ = 0;          // the open SDL device
  int channels_ = 2;                      // of the device's frames
  std::vector<std::uint8_t> raw_;         // frames being read (the reader's)
  std::vector<float> converted_;          // frames being converted (the reader's)
  std::thread reader_;                    // the play's thread

  std::mutex mutex_;                   // guards the fields below, shared with the callback
  PlayState state_ = PlayState::Idle;  // how the play stands
  AudioSource* source_ = nullptr;      // the play's sound
  std::uint64_t next_ = 0;             // the next frame of it to read
  std::uint64_t taken_ = 0;            // frames of the play the device has taken
  std::vector<float> ring_;            // converted frames waiting for the device
  std::size_t ring_start_ = 0;         // first waiting sample in ring_
  std::size_t ring_size_ = 0;          // samples waiting
  bool stopping_ = false;              // the reader is to end
};

// Frames of the device's buffer for a rate: the largest power of two within `ms` of sound.
Uint16 DeviceFrames(int rate, int ms) {
  Uint16 frames = 64;
  while (frames < 8192 && frames * 2 * 1000 <= rate * ms) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

// About 46 ms at the usual rates: enough to play through a loaded machine without gaps.
constexpr int kDeviceBufferMs = 47;
// SDL's dummy and disk drivers have no hardware to run dry: they sleep a buffer's length
// after taking each buffer, so the end is known that much after the last frame was taken,
// and a short buffer keeps it short.
constexpr int kTimerBufferMs = 12;

bool TimerDriver() {
  const char* name = SDL_GetCurrentAudioDriver();
  return name && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "disk") == 0);
}

// Without a session bus named in the environment, libdbus would launch one for SDL (with
// dbus-launch, which outlives the run) unless the user's bus socket is there to be found.
// vek never starts a bus: it names an address that connects to nothing instead.
void KeepDbusFromLaunching() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    std::error_code error;
    if (std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error)) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

class SdlAudioDriver final : public drivers::AudioDriver {
 public:
  std::unique_ptr<drivers::AudioOutput> Open(const AudioFormat& format, AudioEvents& events) override {
    auto output = std::make_unique<SdlOutput>(format, events, closer_);
    std::lock_guard lock(SdlLock());
    QuietOutput();
    KeepDbusFromLaunching();
    // SDL would otherwise catch SIGINT and SIGTERM for an event loop that vek does not run,
    // and a popup with its sound playing could no longer be ended by them (at logout, say).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) EndQuietOutput();
      return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(OutputChannels(format.channels));
    want.samples = DeviceFrames(format.rate, TimerDriver() ? kTimerBufferMs : kDeviceBufferMs);
    want.callback = &SdlOutput::Callback;
    want.userdata = output.get();
    if (!output->OpenDevice(want)) {
      ReleaseSdl();
      return nullptr;
    }
    return output;
  }

 private:
  std::shared_ptr<Closer> closer_ = std::make_shared<Closer>();  // closes the outputs' devices
};

}  // namespace

std::unique_ptr<drivers::AudioDriver> NewAudioDriver() { return std::make_unique<SdlAudioDriver>(); }

}  // namespace vek::sdl
