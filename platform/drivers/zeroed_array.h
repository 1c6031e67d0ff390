// zeroed_array.h: an array of plain values that starts as zeros, with its memory from calloc.
//
// A large block comes as fresh pages that the kernel maps only when first written, so a big
// array costs neither a clear nor page faults until its elements are used.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vek::drivers {

template <class T>
class ZeroedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  ZeroedArray() = default;
  // `count` zeros; std::bad_alloc when the memory cannot be had.
  explicit ZeroedArray(std::size_t count) : data_(Allocate(count)), size_(count) {}
  ZeroedArray(const ZeroedArray& other) : ZeroedArray(other.data(), other.size()) {}
  // A copy of `count` values from `from`.
  ZeroedArray(const T* from, std::size_t count) : data_(Allocate(count)), size_(count) {
    if (count != 0) std::memcpy(data_.get(), from, count * sizeof(T));
  }
  ZeroedArray(ZeroedArray&& other) noexcept
      : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
  ZeroedArray& operator=(ZeroedArray other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }

  std::size_t size() const { return size_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  static T* Allocate(std::size_t count) {
    if (count == 0) return nullptr;
    void* memory = std::calloc(count, sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }

  std::unique_ptr<T[], Free> data_;
  std::size_t size_ = 0;
};

}  // namespace vek::drivers
