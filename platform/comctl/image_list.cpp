// image_list.cpp: image lists (ImageList_*) and InitCommonControls.
//
// An image list keeps each image as a 24-bit bitmap of its own with a mask of one bit a
// pixel, read from the bitmap through GDI row by row when the image is added, so an image
// no longer depends on the bitmap it came from and costs little more than its pixels. The
// colour flags (ILC_COLOR*) are kept but do not reduce the stored colours: an image is
// brought to a context's format when it is drawn, row by row, as any drawing is.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "comctl/testing.h"
#include "gdi/pixels.h"
#include "kernel/handles.h"
#include "kernel/no_throw.h"

namespace vek::comctl {
namespace {

struct Image {
  gdi::Dib colors;                 // cx × cy, 24 bits a pixel
  std::vector<std::uint8_t> mask;  // a bit a pixel, rows of (cx + 7) / 8 bytes: 1 is transparent
  std::size_t mask_stride = 0;     // bytes of a mask row
};

struct ImageList {
  int cx = 0;                      // width of every image
  int cy = 0;                      // height of every image
  UINT flags = 0;                  // ILC_* as created
  COLORREF background = CLR_NONE;  // ILD_NORMAL's fill for masked pixels
  std::vector<Image> images;       // in index order
};

HandleTable<ImageList>& Lists() {
  static HandleTable<ImageList> lists;
  return lists;
}

// The transparent colour of a mask, as the bytes of 24-bit pixels (blue, green, red) and as
// those bytes sixteen pixels (three vectors of 16 bytes) long, to pass over sixteen pixels
// at once.
class MaskKey {
 public:
  explicit MaskKey(std::uint32_t rgb)
      : bytes_{static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
               static_cast<std::uint8_t>(rgb >> 16)} {
    std::uint8_t sixteen[sizeof vectors_];
    for (std::size_t i = 0; i < sizeof sixteen; ++i) sixteen[i] = bytes_[i % 3];
    std::memcpy(vectors_, sixteen, sizeof sixteen);
  }

  // Sets the bits (1: transparent) of a mask row, which start clear, for the `width` pixels
  // of the 24-bit row `rgb`, sixteen pixels at a time with three vector comparisons: those
  // none of whose bytes equals the key's in its place, as nearly all are in a picture that
  // is not mostly its transparent colour, are passed over, and those that are all the key
  // are masked at once; the rest are looked at pixel by pixel.
  void Mark(const std::uint8_t* rgb, int width, std::uint8_t* bits) const {
    int x = 0;
    for (; x + 16 <= width; x += 16) {
      Bytes16 pixels[3];
      std::memcpy(pixels, rgb + 3 * x, sizeof pixels);
      const auto same0 = pixels[0] == vectors_[0], same1 = pixels[1] == vectors_[1],
                 same2 = pixels[2] == vectors_[2];
      std::uint64_t any[2], all[2];
      const auto some = same0 | same1 | same2, every = same0 & same1 & same2;
      std::memcpy(any, &some, sizeof any);
      std::memcpy(all, &every, sizeof all);
      if ((any[0] | any[1]) == 0) continue;
      if ((all[0] & all[1]) == ~std::uint64_t{0}) {  // sixteen pixels of the key, as in a transparent area
        bits[x / 8] = bits[x / 8 + 1] = 0xFF;
        continue;
      }
      bits[x / 8] = Matches(rgb + 3 * x, 8);
      bits[x / 8 + 1] = Matches(rgb + 3 * (x + 8), 8);
    }
    for (; x < width; x += 8) bits[x / 8] = Matches(rgb + 3 * x, std::min(8, width - x));
  }

 private:
  using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

  // The mask byte of `count` (up to 8) pixels from `rgb`: bit i set where pixel i is the key.
  std::uint8_t Matches(const std::uint8_t* rgb, int count) const {
    unsigned byte = 0;
    for (int i = 0; i < count; ++i, rgb += 3) {
      byte |= static_cast<unsigned>(rgb[0] == bytes_[0] && rgb[1] == bytes_[1] && rgb[2] == bytes_[2]) << i;
    }
    return static_cast<std::uint8_t>(byte);
  }

  std::uint8_t bytes_[3];
  Bytes16 vectors_[3];
};

// The images a bitmap holds side by side, each cx × cy; pixels beyond the bitmap count as
// masked (or black without a mask). `mask_rgb` is the transparent colour, if any. The bitmap
// is read one row at a time.
std::vector<Image> SliceImages(const ImageList& list, const gdi::Dib& source,
                               std::optional<std::uint32_t> mask_rgb) {
  const bool masked = (list.flags & ILC_MASK) != 0;
  const int count = source.width / list.cx;
  std::vector<Image> images(static_cast<std::size_t>(count));
  // Rows that the bitmap covers are written whole below; those past its foot stay black.
  const bool covered = source.height >= list.cy;
  for (Image& image : images) {
    image.colors =
        *gdi::MakeDib(list.cx, list.cy, 24, covered ? gdi::RowsStart::kUnfilled : gdi::RowsStart::kZeroed);
    image.mask_stride = (static_cast<std::size_t>(list.cx) + 7) / 8;
    image.mask.assign(image.mask_stride * static_cast<std::size_t>(list.cy), masked ? 0xFF : 0);
  }
  const gdi::RowConverter rows(source);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(source.width));
  const bool match = masked && mask_rgb.has_value();
  const MaskKey key(mask_rgb.value_or(0));
  for (int y = 0; y < std::min(list.cy, source.height); ++y) {
    const std::uint8_t* source_row = source.rows.data() + static_cast<std::size_t>(y) * source.stride;
    if (source.bits != 24) rows.Convert(y, row.data());
    for (int n = 0; n < count; ++n) {
      Image& image = images[static_cast<std::size_t>(n)];
      const std::size_t left = static_cast<std::size_t>(n) * static_cast<std::size_t>(list.cx);
      std::uint8_t* to = image.colors.rows.data() + static_cast<std::size_t>(y) * image.colors.stride;
      std::uint8_t* bits = image.mask.data() + static_cast<std::size_t>(y) * image.mask_stride;
      if (source.bits == 24) {  // already in the image's format
        std::copy_n(source_row + 3 * left, 3 * static_cast<std::size_t>(list.cx), to);
      } else {
        for (int x = 0; x < list.cx; ++x) {
          const std::uint32_t rgb = row[left + static_cast<std::size_t>(x)];
          to[3 * x] = static_cast<std::uint8_t>(rgb), to[3 * x + 1] = static_cast<std::uint8_t>(rgb >> 8);
          to[3 * x + 2] = static_cast<std::uint8_t>(rgb >> 16);
        }
      }
      std::fill(to + 3 * static_cast<std::size_t>(list.cx), to + image.colors.stride,
                0);  // the row's padding
      // The mask from the image's own bytes, eight pixels to a byte.
      std::fill_n(bits, image.mask_stride, 0);
      if (match) key.Mark(to, list.cx, bits);
    }
  }
  return images;
}

// Draws an image row by row; `fill`, if any, takes the place of its masked pixels.
bool DrawImage(const Image& image, HDC hdc, int x, int y, std::optional<std::uint32_t> fill) {
  const gdi::RowConverter rows(image.colors);
  const bool masked = !fill;
  return gdi::DrawRows(hdc, x, y, image.colors.width, image.colors.height, masked,
                       [&](int row, std::uint32_t* rgb, std::uint8_t* transparent) {
                         rows.Convert(row, rgb);
                         // The mask a byte (8 pixels) at a time: most bytes are all clear or all set.
                         const std::uint8_t* bits =
                             image.mask.data() + static_cast<std::size_t>(row) * image.mask_stride;
                         const int width = image.colors.width;
                         if (masked) std::fill_n(transparent, width, 0);
                         for (int at = 0; at < width; at += 8) {
                           // Sixty-four clear pixels passed at once.
                           for (std::uint64_t eight; at + 64 <= width; at += 64) {
                             std::memcpy(&eight, bits + at / 8, sizeof eight);
                             if (eight != 0) break;
                           }
                           if (at >= width) break;
                           const std::uint8_t byte = bits[at / 8];
                           if (byte == 0) continue;
                           for (int i = at; i < std::min(at + 8, width); ++i) {
                             if (((byte >> (i - at)) & 1) == 0) continue;
                             if (masked) {
                               transparent[i] = 1;
                             } else {
                               rgb[i] = *fill;
                             }
                           }
                         }
                       });
}

}  // namespace
}  // namespace vek::comctl

namespace vek::testing {
std::size_t LiveImageLists() { return comctl::Lists().Live(); }
}  // namespace vek::testing

using vek::comctl::ImageList;
using vek::comctl::Lists;

// Image lists need no set-up.
WINBASEAPI void WINAPI InitCommonControls(void) {}

WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  return vek::NoThrow<HIMAGELIST>(nullptr, [&]() -> HIMAGELIST {
    (void)cInitial;  // the list grows as images are added
    (void)cGrow;
    if (cx <= 0 || cy <= 0) return nullptr;
    // An image is never larger than the largest bitmap there can be.
    if (static_cast<std::uint64_t>(cx) * static_cast<std::uint64_t>(cy) > vek::gdi::kMaxPixels) {
      return nullptr;
    }
    auto list = std::make_unique<ImageList>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    return vek::ToHandle<HIMAGELIST>(Lists().Add(std::move(list)));
  });
}

WINBASEAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL { return Lists().Remove(himl) != nullptr ? TRUE : FALSE; });
}

WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  return vek::NoThrow<int>(-1, [&]() -> int {
    ImageList* list = Lists().Find(himl);
    if (list == nullptr) return -1;
    const vek::gdi::Dib* source = vek::gdi::BitmapDib(hbmImage);
    if (source == nullptr || source->width < list->cx) return -1;
    std::optional<std::uint32_t> mask_rgb;
    if (crMask == CLR_DEFAULT) {
      vek::gdi::RowConverter rows(*source);
      std::vector<std::uint32_t> top(static_cast<std::size_t>(source->width));
      rows.Convert(0, top.data());
      mask_rgb = top[0];
    } else if (crMask != CLR_NONE) {
      mask_rgb = vek::gdi::ToRgb(crMask);
    }
    auto images = vek::comctl::SliceImages(*list, *source, mask_rgb);
    const int first = static_cast<int>(list->images.size());
    list->images.reserve(list->images.size() + images.size());
    std::move(images.begin(), images.end(), std::back_inserter(list->images));
    return first;
  });
}

WINBASEAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  ImageList* list = Lists().Find(himl);
  if (list == nullptr) return CLR_NONE;
  return std::exchange(list->background, clrBk);
}

WINBASEAPI BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    ImageList* list = Lists().Find(himl);
    if (list == nullptr) return FALSE;
    if (i == -1) {
      list->images.clear();
      return TRUE;
    }
    if (i < 0 || static_cast<std::size_t>(i) >= list->images.size()) return FALSE;
    list->images.erase(list->images.begin() + i);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    const ImageList* list = Lists().Find(himl);
    if (list == nullptr || i < 0 || static_cast<std::size_t>(i) >= list->images.size()) return FALSE;
    const vek::comctl::Image& image = list->images[static_cast<std::size_t>(i)];
    // ILD_NORMAL over a background colour: the masked pixels take that colour.
    std::optional<std::uint32_t> fill;
    if ((fStyle & ILD_TRANSPARENT) == 0 && list->background != CLR_NONE)
      fill = vek::gdi::ToRgb(list->background);
    return vek::comctl::DrawImage(image, hdcDst, x, y, fill) ? TRUE : FALSE;
  });
}

WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  const ImageList* list = Lists().Find(himl);
  return list ? static_cast<int>(list->images.size()) : 0;
}
