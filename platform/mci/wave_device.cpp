// wave_device.cpp: the "waveaudio" device: reading its file, playing it, notifying the end.
#include "mci/wave_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace vek::mci {
namespace {

// The largest file a RIFF size can describe: the 8 bytes of the header and 4 GiB.
constexpr std::uint64_t kMaxWaveFileBytes = 0xFFFFFFFFull + 8;

// Reads the whole regular file at `path` into `bytes`; 0 or the error. Opened without
// blocking, so that a FIFO or a device is refused instead of waiting for a writer.
MCIERROR ReadFile(const char* path, std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOMEM ? MCIERR_OUT_OF_MEMORY : MCIERR_FILE_NOT_FOUND;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return MCIERR_FILE_NOT_FOUND;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxWaveFileBytes) return MCIERR_INVALID_FILE;
  try {
    bytes.resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return MCIERR_OUT_OF_MEMORY;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return MCIERR_FILE_READ;
    if (n == 0) break;  // the file shrank while being read: what was read is the file
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return 0;
}

}  // namespace

MCIERROR WaveDevice::Open(const char* path) {
  if (const MCIERROR error = ReadFile(path, file_)) return error;
  wave_ = ParseWave(file_);
  if (wave_.status == WaveStatus::Malformed) return MCIERR_INVALID_FILE;
  if (wave_.status == WaveStatus::Unsupported) return MCIERR_WAVE_OUTPUTSUNSUITABLE;
  drivers::AudioDriver* driver = drivers::Audio();
  if (!driver) return MCIERR_CANNOT_LOAD_DRIVER;
  output_ = driver->Open(wave_.format, *this);
  return output_ ? 0 : MCIERR_HARDWARE;
}

MCIERROR WaveDevice::Play(std::optional<HWND> notify, bool wait) {
  // A play still going ends here: the new one takes over from where it had got to.
  {
    std::lock_guard lock(mutex_);
    Notify(MCI_NOTIFY_SUPERSEDED);
  }
  const std::size_t played = output_->Stop();
  std::size_t start;
  {
    std::lock_guard lock(mutex_);
    if (playing_) position_ = std::min(TotalFrames(), start_ + played);
    start = start_ = position_;
    playing_ = true;
    failed_ = false;
    owed_ = notify;
  }
  const std::size_t frame_bytes = static_cast<std::size_t>(wave_.format.FrameBytes());
  if (!output_->Play(wave_.frames.subspan(start * frame_bytes))) {
    std::lock_guard lock(mutex_);
    playing_ = false;
    owed_.reset();
    return MCIERR_HARDWARE;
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
