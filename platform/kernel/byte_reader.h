// byte_reader.h: a bounded little-endian reader over untrusted bytes.
//
// Every read checks the bytes that remain; a read past the end yields zero and marks the
// reader failed, so a parser can read a whole record and check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vek {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

  // Moves to `offset` from the start; fails past the end.
  void Seek(std::size_t offset) {
    if (offset > bytes_.size()) return Fail();
    position_ = offset;
  }
  void Skip(std::size_t count) {
    if (count > remaining()) return Fail();
    position_ += count;
  }

  std::uint8_t U8() { return static_cast<std::uint8_t>(Read(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Read(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

  // The next `count` bytes, or an empty span (and a failed reader) when fewer remain.
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    if (count > remaining()) {
      Fail();
      return {};
    }
    auto out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }

 private:
  std::uint64_t Read(std::size_t count) {
    if (!ok_ || count > remaining()) {
      Fail();
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{bytes_[position_ + i]} << (8 * i);
    position_ += count;
    return value;
  }
  void Fail() {
    ok_ = false;
    position_ = bytes_.size();
  }

  std::span<const std::uint8_t> bytes_;  // what is read
  std::size_t position_ = 0;             // next byte to read
  bool ok_ = true;                       // no read has run past the end
};

}  // namespace vek
