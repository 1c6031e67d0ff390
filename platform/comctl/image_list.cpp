// image_list.cpp: image lists (ImageList_*) and InitCommonControls.
//
// An image list keeps each image as 0x00RRGGBB pixels with one transparency flag a pixel,
// read from the bitmap through GDI when the image is added, so an image no longer depends
// on the bitmap it came from. The colour flags (ILC_COLOR*) are kept but do not reduce the
// stored colours: an image is brought to a context's format when it is drawn, as any
// drawing is.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "comctl/testing.h"
#include "gdi/dib.h"
#include "gdi/pixels.h"
#include "kernel/handles.h"
#include "kernel/no_throw.h"

namespace vek::comctl {
namespace {

struct Image {
  gdi::Picture picture;                  // cx × cy pixels
  std::vector<std::uint8_t> transparent;  // one flag a pixel (all 0 in a list without mask)
};

struct ImageList {
  int cx = 0;                     // width of every image
  int cy = 0;                     // height of every image
  UINT flags = 0;                 // ILC_* as created
  COLORREF background = CLR_NONE;  // ILD_NORMAL's fill for masked pixels
  std::vector<Image> images;      // in index order
};

HandleTable<ImageList>& Lists() {
  static HandleTable<ImageList> lists;
  return lists;
}

std::uint32_t ToRgb(COLORREF color) {
  return std::uint32_t{GetRValue(color)} << 16 | std::uint32_t{GetGValue(color)} << 8 |
         GetBValue(color);
}

// The images a bitmap holds side by side, each cx × cy; pixels beyond the bitmap count as
// masked (or black without a mask). `mask_rgb` is the transparent colour, if any.
std::vector<Image> SliceImages(const ImageList& list, const gdi::Picture& picture,
                               std::optional<std::uint32_t> mask_rgb) {
  const bool masked = (list.flags & ILC_MASK) != 0;
  const std::size_t pixels = static_cast<std::size_t>(list.cx) * static_cast<std::size_t>(list.cy);
  std::vector<Image> images;
  for (int left = 0; left + list.cx <= picture.width; left += list.cx) {
    Image image;
    image.picture.width = list.cx;
    image.picture.height = list.cy;
    image.picture.pixels.assign(pixels, 0);
    image.transparent.assign(pixels, masked ? 1 : 0);
    for (int y = 0; y < std::min(list.cy, picture.height); ++y) {
      for (int x = 0; x < list.cx; ++x) {
        const std::uint32_t rgb =
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                           static_cast<std::size_t>(left + x)];
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(list.cx) +
                              static_cast<std::size_t>(x);
        image.picture.pixels[i] = rgb;
        image.transparent[i] = masked && mask_rgb && rgb == *mask_rgb ? 1 : 0;
      }
    }
    images.push_back(std::move(image));
  }
  return images;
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

WINBASEAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial,
                                              int cGrow) {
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
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    return Lists().Remove(himl) != nullptr ? TRUE : FALSE;
  });
}

WINBASEAPI int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  return vek::NoThrow<int>(-1, [&]() -> int {
    ImageList* list = Lists().Find(himl);
    if (list == nullptr) return -1;
    const auto picture = vek::gdi::ReadBitmapPixels(hbmImage);
    if (!picture || picture->width < list->cx) return -1;
    std::optional<std::uint32_t> mask_rgb;
    if (crMask == CLR_DEFAULT) {
      if (picture->height > 0) mask_rgb = picture->pixels[0];
    } else if (crMask != CLR_NONE) {
      mask_rgb = vek::comctl::ToRgb(crMask);
    }
    auto images = vek::comctl::SliceImages(*list, *picture, mask_rgb);
    const int first = static_cast<int>(list->images.size());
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

WINBASEAPI BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y,
                                      UINT fStyle) {
  return vek::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    const ImageList* list = Lists().Find(himl);
    if (list == nullptr || i < 0 || static_cast<std::size_t>(i) >= list->images.size()) return FALSE;
    const vek::comctl::Image& image = list->images[static_cast<std::size_t>(i)];
    if ((fStyle & ILD_TRANSPARENT) != 0 || list->background == CLR_NONE) {
      return vek::gdi::DrawPixels(hdcDst, x, y, image.picture, &image.transparent) ? TRUE : FALSE;
    }
    // ILD_NORMAL over a background colour: the masked pixels take that colour.
    vek::gdi::Picture filled = image.picture;
    const std::uint32_t background = vek::comctl::ToRgb(list->background);
    for (std::size_t p = 0; p < filled.pixels.size(); ++p) {
      if (image.transparent[p] != 0) filled.pixels[p] = background;
    }
    return vek::gdi::DrawPixels(hdcDst, x, y, filled, nullptr) ? TRUE : FALSE;
  });
}

WINBASEAPI int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  const ImageList* list = Lists().Find(himl);
  return list ? static_cast<int>(list->images.size()) : 0;
}
