// source_reader.h: a bounded little-endian reader over bytes that need not be in memory.
//
// A ByteSource gives bytes by offset: a buffer (MemorySource) or a file (FileSource), so
// that a parser can take a large file in pieces instead of holding it whole. A
// SourceReader reads a window of a source through a small buffer of its own, with the same
// rules as ByteReader: a read past the window's end yields zero and marks the reader
// failed, so a parser can read a whole record and check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vek {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies the bytes at `offset` into `out`; false when they are not all there.
  virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Copies the bytes at `offset` into each of `pieces` in turn, as ReadAt would into one
  // buffer; the pieces are used up on the way (their spans are left changed).
  virtual bool ReadScattered(std::uint64_t offset, std::span<std::span<std::uint8_t>> pieces);
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;  // the whole source
};

// A regular file opened for reading: the layer's one reader of files by path. It is opened
// without blocking, so that a FIFO or a device is refused instead of waiting for a writer,
// and read with pread and preadv, so threads reading it never share a file offset.
class FileSource final : public ByteSource {
 public:
  enum class Opened {
    kOk,
    kMissing,     // no regular file at the path
    kUnreadable,  // the file is there but opening it failed
  };

  FileSource() = default;
  ~FileSource() { Close(); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Opens the file at `path`, closing the one open before; the file stays open on kOk only.
  // On kUnreadable errno says why.
  Opened Open(const char* path);
  void Close();

  std::uint64_t Size() const override { return size_; }
  // A file cut short since it was opened fails the read.
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
  // Up to IOV_MAX pieces a call.
  bool ReadScattered(std::uint64_t offset, std::span<std::span<std::uint8_t>> pieces) override;

 private:
  int fd_ = -1;             // the open file
  std::uint64_t size_ = 0;  // bytes the file held when it was opened
};

class SourceReader {
 public:
  static constexpr std::size_t kPiece = 64 * 1024;  // bytes read from the source at a time

  // Reads [begin, end) of `source`, clipped to its size; positions are offsets in the source.
  SourceReader(ByteSource& source, std::uint64_t begin, std::uint64_t end);

  bool ok() const { return ok_; }
  std::uint64_t position() const { return position_; }
  std::uint64_t remaining() const { return end_ - position_; }

  // Moves to `offset` in the source; fails outside the window.
  void Seek(std::uint64_t offset);
  void Skip(std::uint64_t count);

  std::uint8_t U8() {
    if (ok_ && position_ >= buffer_start_ && position_ < buffer_start_ + buffer_.size()) {
      return buffer_[static_cast<std::size_t>(position_++ - buffer_start_)];
    }
    return static_cast<std::uint8_t>(Read(1));
  }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Read(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

  // The next `count` bytes (at most kPiece), valid until the next read; an empty span and a
  // failed reader when fewer remain.
  std::span<const std::uint8_t> Bytes(std::size_t count);
  // Copies the next out.size() bytes straight from the source into `out`.
  bool CopyTo(std::span<std::uint8_t> out);
  // The same into each of `pieces` in turn, which are used up on the way.
  bool CopyTo(std::span<std::span<std::uint8_t>> pieces);

 private:
  std::uint64_t Read(std::size_t count);
  bool Fill(std::size_t count);  // makes [position_, position_ + count) buffered
  void Fail();

  ByteSource& source_;
  std::uint64_t position_ = 0;        // next byte to read
  std::uint64_t end_ = 0;             // end of the window
  std::uint64_t buffer_start_ = 0;    // source offset of buffer_[0]
  std::vector<std::uint8_t> buffer_;  // bytes read ahead, at most kPiece
  bool ok_ = true;                    // no read has run past the end or failed
};

}  // namespace vek
