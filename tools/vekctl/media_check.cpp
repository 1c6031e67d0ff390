// media_check.cpp: reading a picture or sound file as vek would, within the same size
// limits, and describing it. Each format is checked by one function that hands the file
// to the layer's reader: DescribePicture (the bitmap reader of LoadImageA) and
// DescribeSound (the wave reader of the "waveaudio" device).
#include "media_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gdi/bmp_file.h"
#include "mci/wave_stream.h"

namespace vekctl {
namespace {

// The largest picture file vek reads: LoadImageA's limit. Sounds are read as they play, so
// no size bounds them.
constexpr std::uint64_t kMaxPictureBytes = vek::gdi::kMaxPixels * 4 + (1 << 20);

// Why the file at `path` cannot be read as vek reads it, or "" when nothing stands in the
// way. The descriptor it opens is left in *fd when that is given and the file is usable.
std::string FileProblem(const std::string& path, std::uint64_t limit, int* fd_out) {
  if (path.empty()) return "names no file (the path is empty)";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? "is missing (there is no such file)"
                                               : std::string("cannot be read: ") + std::strerror(errno);
  }
  struct stat st {};
  std::string why;
  if (fstat(fd, &st) != 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (st.st_size == 0) {
    why = "is empty";
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    why = "is too large for vek to read";
  }
  if (why.empty() && fd_out) {
    *fd_out = fd;
  } else {
    close(fd);
  }
  return why;
}

// The file's bytes, or why they cannot be had.
std::optional<std::vector<std::uint8_t>> ReadBounded(const std::string& path, std::uint64_t limit,
                                                     std::string* why) {
  int fd = -1;
  *why = FileProblem(path, limit, &fd);
  if (!why->empty()) return std::nullopt;
  struct stat st {};
  std::vector<std::uint8_t> bytes;
  if (fstat(fd, &st) == 0) bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  if (bytes.empty() || done != bytes.size()) {
    *why = "cannot be read whole";
    return std::nullopt;
  }
  return bytes;
}

FileCheck DescribePicture(const std::vector<std::uint8_t>& bytes) {
  const std::optional<vek::gdi::Dib> dib = vek::gdi::ParseBitmapFile(bytes);
  if (!dib) {
    return {false,
            "is not a bitmap (.bmp) file that vek can read: it is damaged, in another format "
            "or too large"};
  }
  return {true, std::to_string(dib->width) + "x" + std::to_string(dib->height) + ", " +
                    std::to_string(dib->bits) + (dib->bits == 1 ? " bit" : " bits") + " per pixel"};
}

FileCheck DescribeSound(const std::string& path, vek::drivers::AudioFormat* format) {
  const vek::mci::Wave wave = vek::mci::DescribeWaveFile(path.c_str());
  if (wave.status == vek::mci::WaveStatus::NotFound) return {false, "is missing (there is no such file)"};
  if (wave.status == vek::mci::WaveStatus::Unreadable) return {false, "cannot be read"};
  if (wave.status == vek::mci::WaveStatus::Malformed) {
    return {false, "is not a wave (.wav) file: it is damaged or in another format"};
  }
  if (wave.status == vek::mci::WaveStatus::Unsupported) {
    return {false,
            "is a wave file in a coding vek does not play (it plays PCM of 8, 16, 24 "
            "or 32 bits and 32- or 64-bit float, 1 to 8 channels, " +
                std::to_string(vek::mci::kMinWaveRate) + " to " + std::to_string(vek::mci::kMaxWaveRate) +
                " Hz)"};
  }
  const vek::drivers::AudioFormat& f = wave.format;
  if (format) *format = f;
  const char* coding = f.type == vek::drivers::SampleType::Float ? "float" : "PCM";
  const std::string channels = f.channels == 1   ? "mono"
                               : f.channels == 2 ? "stereo"
                                                 : std::to_string(f.channels) + " channels";
  const double seconds = static_cast<double>(wave.frames) / f.rate;
  char length[32];
  std::snprintf(length, sizeof length, "%.2f s", seconds);
  return {true, std::string(coding) + " " + std::to_string(f.bits) + "-bit, " + channels + ", " +
                    std::to_string(f.rate) + " Hz, " + length};
}

}  // namespace

FileCheck CheckPicture(const std::string& path) {
  std::string why;
  const auto bytes = ReadBounded(path, kMaxPictureBytes, &why);
  return bytes ? DescribePicture(*bytes) : FileCheck{false, why};
}

FileCheck CheckSound(const std::string& path, vek::drivers::AudioFormat* format) {
  const std::string why = FileProblem(path, UINT64_MAX, nullptr);
  return why.empty() ? DescribeSound(path, format) : FileCheck{false, why};
}

}  // namespace vekctl
