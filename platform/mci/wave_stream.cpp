// wave_stream.cpp: a wave file read through its file descriptor.
//
// The file is opened without blocking, so that a FIFO or a device is refused instead of
// waiting for a writer. Reads are positioned (pread), so the driver's reading thread and
// a describing caller never share a file offset. A file that shrinks while it plays ends
// the play as a failed read.
#include "mci/wave_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vek::mci {
namespace {

WaveStatus OpenFailure(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP ? WaveStatus::NotFound
                                                                                      : WaveStatus::Unreadable;
}

}  // namespace

const Wave& WaveStream::Open(const char* path) {
  Close();
  wave_ = Wave{};
  fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    wave_.status = OpenFailure(errno);
    return wave_;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    wave_.status = WaveStatus::NotFound;
    return wave_;
  }
  wave_ = ReadWave(static_cast<std::uint64_t>(st.st_size),
                   [this](std::uint64_t offset, std::span<std::uint8_t> out) { return ReadAt(offset, out); });
  if (wave_.status != WaveStatus::Ok) Close();
  return wave_;
}

bool WaveStream::Read(std::uint64_t first, std::span<std::uint8_t> out) {
  return ReadAt(wave_.data_offset + first * static_cast<std::uint64_t>(wave_.format.FrameBytes()), out);
}

bool WaveStream::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void WaveStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Wave DescribeWaveFile(const char* path) {
  WaveStream stream;
  return stream.Open(path);
}

}  // namespace vek::mci
