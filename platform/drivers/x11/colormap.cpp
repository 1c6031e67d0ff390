// colormap.cpp: the layer's system palette in the cells of a palette display's colormap.
//
// Cells of our own are taken once, when the first colours arrive: as many as the colormap
// has free, up to one per entry, handed out from the middle of the palette outwards (the
// entries that realizations change lie there; the static colours lie at the ends, and the
// colormap holds black and white already). An entry whose colour changes and has no cell of
// its own takes one from an entry whose colour never changed, which then shares. An entry
// without a cell of its own shares the colormap's cell nearest its colour: the one
// XAllocColor gives (exact for a colour the colormap holds or has room for), else the
// nearest of all the colormap's cells.
#include "drivers/x11/colormap.h"

#include <algorithm>
#include <limits>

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
    : display_(display),
      colormap_(DefaultColormap(display, screen)),
      cells_(DefaultVisual(display, screen)->map_entries) {
  const int c = DefaultVisual(display, screen)->c_class;
  writable_ = c == PseudoColor || c == GrayScale;
}

// Takes as many cells of our own as the colormap gives, at most `up_to`, into `cells`.
unsigned Colormap::TakeMostCells(unsigned up_to, std::vector<unsigned long>* cells) {
  cells->resize(up_to);
  const auto take = [&](unsigned n) {
    return n == 0 || XAllocColorCells(display_, colormap_, False, nullptr, 0, cells->data(), n) != 0;
  };
  if (take(up_to)) return up_to;
  unsigned low = 0, high = up_to;  // `low` cells can be had, `high` cannot
  while (high - low > 1) {
    const unsigned middle = low + (high - low) / 2;
    if (take(middle)) {
      XFreeColors(display_, colormap_, cells->data(), static_cast<int>(middle), 0);
      low = middle;
    } else {
      high = middle;
    }
  }
  return take(low) ? low : 0;
}

// Gives the first colours their cells: the entries nearest the ends share first, so that the
// static colours find room; the others, from the middle outwards, get cells of their own
// while any are left.
void Colormap::Assign(std::span<const PALETTEENTRY> colors) {
  const std::size_t count = colors.size();
  entries_.assign(count, Entry{});
  for (std::size_t i = 0; i < count; ++i) entries_[i].color = colors[i];
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return Edge(a) > Edge(b); });

  std::vector<unsigned long> cells;
  unsigned own = writable_ ? TakeMostCells(static_cast<unsigned>(count), &cells) : 0;
  const unsigned could = own;  // the entries before this in `order` have not shared yet
  if (own < count) {
    XFreeColors(display_, colormap_, cells.data(), static_cast<int>(own), 0);
    for (std::size_t i = own; i < count; ++i) ShareNearest(entries_[order[i]]);
    own = TakeMostCells(own, &cells);
  }
  for (std::size_t i = 0; i < could; ++i) {
    Entry& e = entries_[order[i]];
    if (i < own) {
      e.cell = cells[i];
      e.own = true;
    } else {
      ShareNearest(e);
    }
  }
}

// How near the middle of the palette an index lies: larger nearer.
long Colormap::Edge(std::size_t index) const {
  const auto i = static_cast<long>(index);
  return std::min(i, static_cast<long>(entries_.size()) - 1 - i);
}

// Gives `entry` the own cell of the entry nearest an end whose colour never changed.
bool Colormap::TakeCell(Entry& entry) {
  Entry* donor = nullptr;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.own && !e.changed && (!donor || Edge(i) < Edge(static_cast<std::size_t>(donor - entries_.data()))))
      donor = &e;
  }
  if (!donor) return false;
  if (entry.allocated) XFreeColors(display_, colormap_, &entry.cell, 1, 0);
  entry.allocated = false;
  entry.cell = donor->cell;
  entry.own = true;
  donor->own = false;
  ShareNearest(*donor);
  return true;
}

int Colormap::Distance(const XColor& a, const PALETTEENTRY& b) {
  const int dr = (a.red >> 8) - b.peRed, dg = (a.green >> 8) - b.peGreen, db = (a.blue >> 8) - b.peBlue;
  return dr * dr + dg * dg + db * db;
}

void Colormap::ShareNearest(Entry& entry) {
  if (entry.allocated) XFreeColors(display_, colormap_, &entry.cell, 1, 0);
  XColor x = XColorOf(entry.color, 0);
  entry.allocated = XAllocColor(display_, colormap_, &x) != 0;
  if (entry.allocated) {
    entry.cell = x.pixel;
    return;
  }
  // The colormap is full: the nearest of what it shows.
  std::vector<XColor> all(static_cast<std::size_t>(cells_));
  for (std::size_t i = 0; i < all.size(); ++i) all[i].pixel = i;
  XQueryColors(display_, colormap_, all.data(), cells_);
  const auto nearest = std::min_element(all.begin(), all.end(), [&](const XColor& a, const XColor& b) {
    return Distance(a, entry.color) < Distance(b, entry.color);
  });
  entry.cell = nearest == all.end() ? BlackPixel(display_, DefaultScreen(display_)) : nearest->pixel;
}

void Colormap::SetColors(std::span<const PALETTEENTRY> colors) {
  const bool first = entries_.empty();
  if (first) Assign(colors);
  std::vector<XColor> stores;
  const std::size_t n = std::min(colors.size(), entries_.size());
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (first) {
      if (e.own) stores.push_back(XColorOf(e.color, e.cell));
      continue;
    }
    if (SameColor(e.color, colors[i])) continue;
    e.color = colors[i];
    e.changed = true;
    if (e.own || TakeCell(e)) {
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
