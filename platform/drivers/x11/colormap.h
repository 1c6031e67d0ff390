// colormap.h: the layer's system palette in the cells of a palette display's colormap.
//
// On a visual of colormap cells (PseudoColor, GrayScale, StaticColor, StaticGray) each entry
// of the system palette is given a cell of the screen's default colormap: a cell of its own
// where the colormap lets colours be stored and has room (so that a realization that changes
// the system palette changes what the screen shows), else the shared cell nearest its colour. The
// default colormap is the one the desktop shows, so no colormap is ever installed and the
// desktop keeps its colours around and through the window.
#pragma once

#include <X11/Xlib.h>
#include <windows.h>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace vek::x11 {

class Colormap {
 public:
  Colormap(::Display* display, int screen);

  // Whether the default visual is one of colormap cells, of at most 8 bits.
  static bool Applies(::Display* display, int screen);

  // Makes the cells show `colors`, the system palette from index 0.
  void SetColors(std::span<const PALETTEENTRY> colors);

  // The cell of the system palette's entry nearest `rgb` (0x00RRGGBB); the cell of black
  // before any colours were given.
  std::uint32_t PixelOf(std::uint32_t rgb);

  // Converts one row of `count` surface pixels into cells, one byte each.
  void ConvertRow(const std::uint32_t* rgb, int count, std::uint8_t* out);

 private:
  struct Entry {
    PALETTEENTRY color{};    // what the system palette holds here
    unsigned long cell = 0;  // the colormap cell showing it
    bool own = false;        // a read/write cell of ours; else a shared one
    bool allocated = false;  // a shared cell allocated by us (to be freed on change)
    bool changed = false;    // its colour changed since the first colours
  };
  unsigned TakeMostCells(unsigned up_to, std::vector<unsigned long>* cells);
  void Assign(std::span<const PALETTEENTRY> colors);
  long Edge(std::size_t index) const;
  bool TakeCell(Entry& entry);
  void ShareNearest(Entry& entry);
  static int Distance(const XColor& a, const PALETTEENTRY& b);

  ::Display* display_ = nullptr;                              // the connection
  ::Colormap colormap_ = 0;                                   // the screen's default colormap
  int cells_ = 0;                                             // how many cells it has
  bool writable_ = false;                                     // its visual lets cells be stored
  std::vector<Entry> entries_;                                // by system palette index
  std::unordered_map<std::uint32_t, std::uint32_t> nearest_;  // rgb -> cell, for the colours given
  std::uint32_t last_rgb_ = 0xFFFFFFFF;                       // the colour looked up last (none yet)
  std::uint32_t last_cell_ = 0;                               // its cell
};

}  // namespace vek::x11
