// colormap.cpp: the layer's system palette in the cells of a palette display's colormap.
//
// Cells of our own are taken once, when the first colours arrive: as many as the colormap
// has free, up to one per entry, given to the entries from the middle of the palette
// outwards (the free entries lie there, the static colours at the ends). An entry without a
// cell of its own shares the colormap's cell nearest its colour (XAllocColor), which is
// exact for a colour the colormap already holds.
#include "drivers/x11/colormap.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace vek::x11 {
namespace {

constexpr std::size_t kMaxRemembered = 1 << 16;  // colours whose cell is kept for the next lookup

bool SameColor(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

XColor XColorOf(const PALETTEENTRY& c, unsigned long cell) {
  XColor x{};
  x.pixel = cell;
  x.red = static_cast<unsigned short>(c.peRed * 257);
  x.green = static_cast<unsigned short>(c.peGreen * 257);
  x.blue = static_cast<unsigned short>(c.peBlue * 257);
  x.flags = DoRed | DoGreen | DoBlue;
  return x;
}

}  // namespace

bool Colormap::Applies(::Display* display, int screen) {
  const Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  const int c = visual->c_class;
  return depth <= 8 && (c == PseudoColor || c == GrayScale || c == StaticColor || c == StaticGray);
}

Colormap::Colormap(::Display* display, int screen)
    : display_(display), colormap_(DefaultColormap(display, screen)) {
  const int c = DefaultVisual(display, screen)->c_class;
  writable_ = c == PseudoColor || c == GrayScale;
}

// Takes up to `count` cells of our own and hands them out from the middle of the palette.
void Colormap::Assign(std::size_t count) {
  entries_.assign(count, Entry{});
  if (!writable_) return;
  std::vector<unsigned long> cells(count);
  auto taken = static_cast<unsigned>(count);
  while (taken > 0 && !XAllocColorCells(display_, colormap_, False, nullptr, 0, cells.data(), taken)) {
    taken -= std::max(1u, taken / 8);
  }
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  const double middle = (static_cast<double>(count) - 1) / 2;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::abs(static_cast<double>(a) - middle) < std::abs(static_cast<double>(b) - middle);
  });
  for (unsigned i = 0; i < taken; ++i) {
    Entry& e = entries_[order[i]];
    e.cell = cells[i];
    e.own = true;
  }
}

void Colormap::ShareNearest(Entry& entry) {
  if (entry.allocated) XFreeColors(display_, colormap_, &entry.cell, 1, 0);
  XColor x = XColorOf(entry.color, 0);
  entry.allocated = XAllocColor(display_, colormap_, &x) != 0;
  entry.cell = entry.allocated ? x.pixel : BlackPixel(display_, DefaultScreen(display_));
}

void Colormap::SetColors(const std::vector<PALETTEENTRY>& colors) {
  const bool first = entries_.empty();
  if (first) Assign(colors.size());
  std::vector<XColor> stores;
  const std::size_t n = std::min(colors.size(), entries_.size());
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (!first && SameColor(e.color, colors[i])) continue;
    e.color = colors[i];
    if (e.own) {
      stores.push_back(XColorOf(e.color, e.cell));
    } else {
      ShareNearest(e);
    }
  }
  if (!stores.empty()) XStoreColors(display_, colormap_, stores.data(), static_cast<int>(stores.size()));
  nearest_.clear();
  last_rgb_ = 0xFFFFFFFF;
}

std::uint32_t Colormap::PixelOf(std::uint32_t rgb) {
  if (rgb == last_rgb_) return last_cell_;
  std::uint32_t cell = 0;
  if (const auto it = nearest_.find(rgb); it != nearest_.end()) {
    cell = it->second;
  } else {
    cell = static_cast<std::uint32_t>(BlackPixel(display_, DefaultScreen(display_)));
    int best = std::numeric_limits<int>::max();
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    for (const Entry& e : entries_) {
      const int dr = e.color.peRed - r, dg = e.color.peGreen - g, db = e.color.peBlue - b;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < best) best = distance, cell = static_cast<std::uint32_t>(e.cell);
      if (distance == 0) break;
    }
    if (nearest_.size() >= kMaxRemembered) nearest_.clear();
    nearest_.emplace(rgb, cell);
  }
  last_rgb_ = rgb;
  last_cell_ = cell;
  return cell;
}

void Colormap::ConvertRow(const std::uint32_t* rgb, int count, std::uint8_t* out) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(PixelOf(rgb[i]));
}

}  // namespace vek::x11
