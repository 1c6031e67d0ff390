// dib.h: the pixels of a bitmap in device-independent form: a depth, rows of packed pixels
// and, for depths up to 8, a colour table; for 16 and 32 bits, the channel masks.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vek::gdi {

// The memory budget of any picture: at most 64 Mpixel, 256 MB as 32-bit pixels. Files that
// ask for more are refused before anything is allocated for them; a run-length file can
// claim this much from a few bytes, a plain one only with the rows to fill it.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{64} << 20;

// Bytes that a resize leaves as they come, for rows that are written whole straight after;
// an explicit value (assign, a value in resize) still fills them.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(at)) U;
    } else {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  }
};
using Rows = std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>>;

struct Dib {
  int width = 0;                // pixels, at least 1
  int height = 0;               // pixels, at least 1
  int bits = 0;                 // 1, 4, 8, 16, 24 or 32 per pixel
  std::size_t stride = 0;       // bytes per row, a multiple of 4
  Rows rows;                    // height rows of stride bytes, from the top
  std::vector<RGBQUAD> colors;  // the colour table, depths up to 8 only
  std::uint32_t red_mask = 0;   // 16 and 32 bits: where each channel lies
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;

  std::uint32_t Pixel(int x, int y) const;         // 0x00RRGGBB
  void SetPixel(int x, int y, std::uint32_t rgb);  // nearest table colour when palettized
  std::uint32_t Index(int x, int y) const;         // the raw pixel value
  void SetIndex(int x, int y, std::uint32_t value);
};

// Turns rows of a bitmap into 0x00RRGGBB, with what that takes worked out once: the colour
// of every index of a palettized bitmap (black past its table), and for masked pixels each
// channel's place and the widening of narrow channels, so that a row is a tight loop.
class RowConverter {
 public:
  explicit RowConverter(const Dib& dib);
  // The dib.width pixels of row y (0 is the top) into `out`.
  void Convert(int y, std::uint32_t* out) const;

 private:
  struct Channel {
    int shift = 0;                         // of the mask's lowest bit
    int width = 0;                         // bits in the mask
    std::array<std::uint8_t, 256> wide{};  // 0..255 for each value of a channel under 8 bits
  };
  std::uint32_t Masked(std::uint32_t value) const;

  const Dib& dib_;
  std::array<std::uint32_t, 256> colors_{};  // depths up to 8: the colour of each index
  Channel channels_[3];                      // 16 and 32 bits: red, green, blue
  bool plain32_ = false;                     // 32 bits with the default masks
};

// How a new bitmap's rows start.
enum class RowsStart {
  kZeroed,    // all bytes 0
  kUnfilled,  // as the allocator gives them: for callers that write every row whole at once
};

// A bitmap of that size and depth with the default masks of its depth and no colour table;
// nothing when the size is out of range.
std::optional<Dib> MakeDib(int width, int height, int bits, RowsStart start = RowsStart::kZeroed);

}  // namespace vek::gdi
