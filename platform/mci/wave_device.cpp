// wave_device.cpp: the "waveaudio" device: opening its file, playing it, notifying the end.
#include "mci/wave_device.h"

#include <algorithm>
#include <new>

namespace vek::mci {

MCIERROR WaveDevice::Open(const char* path) {
  const Wave& wave = file_.Open(path);
  switch (wave.status) {
    case WaveStatus::Ok:
      break;
    case WaveStatus::Malformed:
      return MCIERR_INVALID_FILE;
    case WaveStatus::Unsupported:
      return MCIERR_WAVE_OUTPUTSUNSUITABLE;
    case WaveStatus::NotFound:
      return MCIERR_FILE_NOT_FOUND;
    case WaveStatus::Unreadable:
      return MCIERR_FILE_READ;
  }
  drivers::AudioDriver* driver = drivers::Audio();
  if (!driver) return MCIERR_CANNOT_LOAD_DRIVER;
  output_ = driver->Open(wave.format, *this);
  return output_ ? 0 : MCIERR_HARDWARE;
}

MCIERROR WaveDevice::Play(std::optional<HWND> notify, bool wait) {
  // A play still going ends here: the new one takes over from where it had got to.
  {
    std::lock_guard lock(mutex_);
    Notify(MCI_NOTIFY_SUPERSEDED);
  }
  const std::uint64_t played = output_->Stop();
  std::uint64_t start;
  {
    std::lock_guard lock(mutex_);
    if (playing_) position_ = std::min(TotalFrames(), start_ + played);
    start = start_ = position_;
    playing_ = true;
    failed_ = false;
    owed_ = notify;
  }
  MCIERROR refused = 0;
  try {
    if (!output_->Play(file_, start)) refused = MCIERR_HARDWARE;
  } catch (const std::bad_alloc&) {
    refused = MCIERR_OUT_OF_MEMORY;
  }
  if (refused) {
    // A play that did not start owes nobody a word.
    std::lock_guard lock(mutex_);
    playing_ = false;
    owed_.reset();
    return refused;
  }
  if (!wait) return 0;
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return !playing_; });
  return failed_ ? MCIERR_HARDWARE : 0;
}

void WaveDevice::Close() {
  {
    std::lock_guard lock(mutex_);
    Notify(MCI_NOTIFY_ABORTED);
  }
  // The output's destruction waits for its audio thread: no event comes after it.
  output_.reset();
}

void WaveDevice::PlayEnded() {
  std::lock_guard lock(mutex_);
  position_ = TotalFrames();
  playing_ = false;
  Notify(MCI_NOTIFY_SUCCESSFUL);
  ended_.notify_all();
}

void WaveDevice::PlayFailed() {
  std::lock_guard lock(mutex_);
  position_ = start_;
  playing_ = false;
  failed_ = true;
  Notify(MCI_NOTIFY_FAILURE);
  ended_.notify_all();
}

void WaveDevice::Notify(WPARAM code) {
  if (!owed_) return;
  // A play asked for notification with no window: there is nobody to tell.
  if (*owed_) PostMessageA(*owed_, MM_MCINOTIFY, code, static_cast<LPARAM>(id_));
  owed_.reset();
}

}  // namespace vek::mci
