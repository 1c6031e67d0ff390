// source_reader.cpp: the memory and file sources, and the buffered reader over them.
#include "kernel/source_reader.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kernel/system_calls.h"

namespace vek {
namespace {

// Takes `count` bytes off the front of `pieces`, dropping the pieces they fill.
void UseUp(std::span<std::span<std::uint8_t>>& pieces, std::size_t count) {
  // Cuts the caller's spans in place, so the array behind `pieces` is consumed as well. `count`
  // must not exceed the bytes left in them, or front() is called on an empty list. With pieces of
  // 4 and 8 bytes and a count of 6, the first is dropped and the second keeps its last 6 bytes.
  while (count > 0) {
    const std::size_t n = std::min(count, pieces.front().size());
    pieces.front() = pieces.front().subspan(n);
    count -= n;
    if (pieces.front().empty()) pieces = pieces.subspan(1);
  }
  while (!pieces.empty() && pieces.front().empty()) pieces = pieces.subspan(1);
}

std::uint64_t TotalSize(std::span<const std::span<std::uint8_t>> pieces) {
  std::uint64_t total = 0;
  for (const auto& piece : pieces) total += piece.size();
  return total;
}

}  // namespace

// One ReadAt per piece, leaving the spans as they were. A failure part way leaves the earlier
// pieces filled.
bool ByteSource::ReadScattered(std::uint64_t offset, std::span<std::span<std::uint8_t>> pieces) {
  for (const auto& piece : pieces) {
    if (!ReadAt(offset, piece)) return false;
    offset += piece.size();
  }
  return true;
}

bool MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  // Comparing with the space left avoids computing offset + size, which could wrap; the first test
  // keeps the subtraction from going below zero.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

FileSource::Opened FileSource::Open(const char* path) {
  Close();
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, before the S_ISREG test
  // below can turn it away.
  fd_ = os::Open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd_ < 0) {
    const int error = errno;
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP
               ? Opened::kMissing
               : Opened::kUnreadable;
  }
  struct stat st {};
  if (os::Fstat(fd_, &st) != 0) {
    // Close may overwrite errno, so the fstat error is kept across it.
    const int error = errno;
    Close();
    errno = error;
    return Opened::kUnreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    Close();
    return Opened::kMissing;
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  return Opened::kOk;
}

void FileSource::Close() {
  if (fd_ >= 0) os::Close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool FileSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > size_ || out.size() > size_ - offset) return false;
  std::size_t done = 0;
  // pread may deliver less than asked, so the loop continues behind what has arrived.
  while (done < out.size()) {
    const ssize_t got =
        os::Pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;  // an error, or the file was cut short since it was opened
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool FileSource::ReadScattered(std::uint64_t offset, std::span<std::span<std::uint8_t>> pieces) {
  if (offset > size_ || TotalSize(pieces) > size_ - offset) return false;
  // Drops leading empty pieces. A list of only empty ones then skips the loop, where a preadv
  // result of 0 would count as failure.
  UseUp(pieces, 0);
  iovec vectors[IOV_MAX];
  while (!pieces.empty()) {
    // One preadv takes at most IOV_MAX vectors; further pieces, and whatever a short read left
    // open, go into the next round.
    const std::size_t count = std::min<std::size_t>(pieces.size(), IOV_MAX);
    for (std::size_t i = 0; i < count; ++i) vectors[i] = iovec{pieces[i].data(), pieces[i].size()};
    const ssize_t got = os::Preadv(fd_, vectors, static_cast<int>(count), static_cast<off_t>(offset));
    if (got <= 0) return false;  // an error, or the file was cut short since it was opened
    offset += static_cast<std::uint64_t>(got);
    UseUp(pieces, static_cast<std::size_t>(got));
  }
  return true;
}

SourceReader::SourceReader(ByteSource& source, std::uint64_t begin, std::uint64_t end)
    : source_(source), end_(std::min(end, source.Size())) {
  position_ = std::min(begin, end_);
}

void SourceReader::Seek(std::uint64_t offset) {
  if (offset > end_) return Fail();
  position_ = offset;
}

void SourceReader::Skip(std::uint64_t count) {
  if (count > remaining()) return Fail();
  position_ += count;
}

// The span points into buffer_, so it holds only until a later read refills the buffer.
std::span<const std::uint8_t> SourceReader::Bytes(std::size_t count) {
  if (!ok_ || count > kPiece || count > remaining() || !Fill(count)) {
    Fail();
    return {};
  }
  const auto out = std::span<const std::uint8_t>(buffer_).subspan(
      static_cast<std::size_t>(position_ - buffer_start_), count);
  position_ += count;
  return out;
}

bool SourceReader::CopyTo(std::span<std::uint8_t> out) {
  if (!ok_ || out.size() > remaining()) {
    Fail();
    return false;
  }
  // What is buffered already comes from the buffer, the rest straight from the source.
  std::size_t done = 0;
  // With 4096 bytes buffered from offset 1000 and position_ at 5000, a request for 200 copies 96
  // here and reads 104 from offset 5096.
  if (position_ >= buffer_start_ && position_ < buffer_start_ + buffer_.size()) {
    done = std::min<std::size_t>(out.size(),
                                 static_cast<std::size_t>(buffer_start_ + buffer_.size() - position_));
    std::memcpy(out.data(), buffer_.data() + (position_ - buffer_start_), done);
  }
  if (done < out.size() && !source_.ReadAt(position_ + done, out.subspan(done))) {
    Fail();
    return false;
  }
  position_ += out.size();
  return true;
}

bool SourceReader::CopyTo(std::span<std::span<std::uint8_t>> pieces) {
  // Summed first, because UseUp shrinks the pieces as they are filled.
  const std::uint64_t total = TotalSize(pieces);
  if (!ok_ || total > remaining()) {
    Fail();
    return false;
  }
  const std::uint64_t start = position_;
  UseUp(pieces, 0);
  if (position_ >= buffer_start_ && position_ < buffer_start_ + buffer_.size()) {
    const std::size_t buffered =
        static_cast<std::size_t>(std::min<std::uint64_t>(total, buffer_start_ + buffer_.size() - position_));
    for (std::size_t done = 0; done < buffered;) {
      auto& piece = pieces.front();
      const std::size_t n = std::min(piece.size(), buffered - done);
      std::memcpy(piece.data(), buffer_.data() + (position_ + done - buffer_start_), n);
      done += n;
      UseUp(pieces, n);
    }
    // The direct read must start behind the buffered part.
    position_ += buffered;
  }
  if (!pieces.empty() && !source_.ReadScattered(position_, pieces)) {
    Fail();
    return false;
  }
  position_ = start + total;
  return true;
}

// The lowest byte comes first: 0x34, 0x12 gives 0x1234. A failed Bytes returns an empty span,
// which makes the value 0. `count` must be at most 8, the width of the result.
std::uint64_t SourceReader::Read(std::size_t count) {
  const auto bytes = Bytes(count);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
  return value;
}

bool SourceReader::Fill(std::size_t count) {
  if (position_ >= buffer_start_ && position_ + count <= buffer_start_ + buffer_.size()) return true;
  // Reads ahead up to kPiece, cut to what remains; the caller has already checked that `count`
  // fits in that.
  const std::size_t size =
      static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, kPiece), remaining()));
  buffer_.resize(size);
  buffer_start_ = position_;
  if (!source_.ReadAt(position_, buffer_)) {
    // An emptied buffer covers no offsets, so no later read can take bytes that never arrived.
    buffer_.clear();
    return false;
  }
  return true;
}

void SourceReader::Fail() {
  ok_ = false;
  position_ = end_;
}

}  // namespace vek
