// pixels.cpp: reading a bitmap as RGB pixels and drawing RGB pixels onto a context.
#include "gdi/pixels.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "gdi/objects.h"

namespace vek::gdi {
namespace {

// What a context draws into: a window's surface or a memory context's bitmap, with the
// rectangle of context coordinates that may be drawn and where context (0, 0) lies in it.
struct Target {
  drivers::Surface* surface = nullptr;                    // set for surface contexts
  Dib* dib = nullptr;                                     // set for memory contexts
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;  // drawable part, context coordinates
  std::int64_t dx = 0, dy = 0;                            // context to target coordinates

  void Put(std::int64_t x, std::int64_t y, std::uint32_t rgb) const {
    const std::int64_t tx = x + dx, ty = y + dy;
    if (surface != nullptr) {
      const std::size_t i = static_cast<std::size_t>(ty) * static_cast<std::size_t>(surface->width) +
                            static_cast<std::size_t>(tx);
      surface->pixels[i] = rgb & 0xFFFFFF;
      surface->MarkDrawn(i);
    } else {
      dib->SetPixel(static_cast<int>(tx), static_cast<int>(ty), rgb);
    }
  }
};

// Marks pixels [first, last) of the surface drawn, a word of bits at a time.
void MarkRange(drivers::Surface& s, std::size_t first, std::size_t last) {
  if (first >= last) return;
  const std::size_t head = first >> 6, tail = (last - 1) >> 6;
  const std::uint64_t from_first = ~std::uint64_t{0} << (first & 63);
  const std::uint64_t to_last = ~std::uint64_t{0} >> (63 - ((last - 1) & 63));
  if (head == tail) {
    s.drawn[head] |= from_first & to_last;
    return;
  }
  s.drawn[head] |= from_first;
  std::fill(s.drawn.begin() + static_cast<std::ptrdiff_t>(head + 1),
            s.drawn.begin() + static_cast<std::ptrdiff_t>(tail), ~std::uint64_t{0});
  s.drawn[tail] |= to_last;
}

// Puts pixels [from, to) of a row that starts at surface pixel `base` and marks them drawn.
void PutRun(drivers::Surface& s, std::size_t base, const std::uint32_t* rgb, std::size_t from,
            std::size_t to) {
  if (from >= to) return;
  std::copy(rgb + from, rgb + to, s.pixels.begin() + static_cast<std::ptrdiff_t>(base + from));
  MarkRange(s, base + from, base + to);
}

// The first of flags [from, to) that is not nonzero (`set`) or not zero (not `set`), or
// `to`; runs of zero flags are passed eight at a time.
std::size_t SkipFlags(const std::uint8_t* flags, std::size_t from, std::size_t to, bool set) {
  std::size_t i = from;
  if (!set) {
    for (std::uint64_t eight; i + 8 <= to; i += 8) {
      std::memcpy(&eight, flags + i, sizeof eight);
      if (eight != 0) break;
    }
  }
  while (i < to && (flags[i] != 0) == set) ++i;
  return i;
}

// Notes that a surface context drew, so that its release shows the drawing.
void MarkDrawn(HDC hdc) {
  if (DeviceContext* dc = Contexts().Find(hdc); dc != nullptr && !dc->memory) dc->drew = true;
}

std::optional<Target> TargetOf(HDC hdc) {
  DeviceContext* dc = Contexts().Find(hdc);
  if (dc == nullptr) return std::nullopt;
  Target t;
  if (dc->memory) {
    Bitmap* bitmap = Bitmaps().Find(dc->bitmap);
    if (bitmap == nullptr || bitmap->stock) return std::nullopt;  // the stock bitmap stays as it is
    t.dib = &bitmap->dib;
    t.right = bitmap->dib.width;
    t.bottom = bitmap->dib.height;
    return t;
  }
  // The extent from the origin, cut to the surface as it is now.
  drivers::Surface& s = *dc->surface;
  t.surface = &s;
  t.dx = dc->origin.x;
  t.dy = dc->origin.y;
  t.left = std::max<std::int64_t>(0, -t.dx);
  t.top = std::max<std::int64_t>(0, -t.dy);
  t.right = std::min<std::int64_t>(dc->extent.cx, s.width - t.dx);
  t.bottom = std::min<std::int64_t>(dc->extent.cy, s.height - t.dy);
  return t;
}

}  // namespace

const Dib* BitmapDib(HBITMAP bitmap) {
  const Bitmap* b = Bitmaps().Find(bitmap);
  return b ? &b->dib : nullptr;
}

bool DrawRows(HDC hdc, int x, int y, int width, int height, bool masked, const RowSource& source) {
  const auto target = TargetOf(hdc);
  if (!target) return Contexts().Find(hdc) != nullptr;  // a context with nothing to draw into
  const std::int64_t x0 = std::max<std::int64_t>(x, target->left),
                     x1 = std::min<std::int64_t>(std::int64_t{x} + width, target->right);
  const std::int64_t y0 = std::max<std::int64_t>(y, target->top),
                     y1 = std::min<std::int64_t>(std::int64_t{y} + height, target->bottom);
  if (x0 >= x1 || y0 >= y1) return true;
  MarkDrawn(hdc);
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(width));
  std::vector<std::uint8_t> transparent(masked ? static_cast<std::size_t>(width) : 0);
  for (std::int64_t cy = y0; cy < y1; ++cy) {
    source(static_cast<int>(cy - y), rgb.data(), masked ? transparent.data() : nullptr);
    const std::size_t from = static_cast<std::size_t>(x0 - x), to = static_cast<std::size_t>(x1 - x);
    if (target->surface != nullptr) {
      // Straight into the surface's row, a run of shown pixels at a time.
      drivers::Surface& s = *target->surface;
      const std::size_t base = static_cast<std::size_t>(cy + target->dy) * static_cast<std::size_t>(s.width) +
                               static_cast<std::size_t>(x + target->dx);
      if (!masked) {
        PutRun(s, base, rgb.data(), from, to);
        continue;
      }
      for (std::size_t i = from; i < to;) {
        i = SkipFlags(transparent.data(), i, to, true);
        const std::size_t end = SkipFlags(transparent.data(), i, to, false);
        PutRun(s, base, rgb.data(), i, end);
        i = end;
      }
    } else {
      for (std::size_t i = from; i < to; ++i) {
        if (!masked || transparent[i] == 0) target->Put(x + static_cast<std::int64_t>(i), cy, rgb[i]);
      }
    }
  }
  return true;
}

bool FillSolid(HDC hdc, const RECT& rect, COLORREF color) {
  const auto target = TargetOf(hdc);
  if (!target) return Contexts().Find(hdc) != nullptr;
  const std::uint32_t rgb = ToRgb(color);
  const std::int64_t x0 = std::max<std::int64_t>(rect.left, target->left),
                     x1 = std::min<std::int64_t>(rect.right, target->right);
  const std::int64_t y0 = std::max<std::int64_t>(rect.top, target->top),
                     y1 = std::min<std::int64_t>(rect.bottom, target->bottom);
  if (x0 >= x1 || y0 >= y1) return true;
  MarkDrawn(hdc);
  for (std::int64_t cy = y0; cy < y1; ++cy) {
    if (target->surface != nullptr) {
      drivers::Surface& s = *target->surface;
      const std::size_t first =
          static_cast<std::size_t>(cy + target->dy) * static_cast<std::size_t>(s.width) +
          static_cast<std::size_t>(x0 + target->dx);
      const auto count = static_cast<std::size_t>(x1 - x0);
      std::fill_n(s.pixels.begin() + static_cast<std::ptrdiff_t>(first), count, rgb);
      MarkRange(s, first, first + count);
      continue;
    }
    for (std::int64_t cx = x0; cx < x1; ++cx) target->Put(cx, cy, rgb);
  }
  return true;
}

}  // namespace vek::gdi
