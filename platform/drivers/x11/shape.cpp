// shape.cpp: the window shape that shows exactly the drawn pixels.
//
// Each row becomes one rectangle per run of drawn pixels. A row whose runs are those of the
// row above extends the band above instead of starting one, so a picture with solid areas
// costs about as many rectangles as it has distinct rows, and the list stays YX-banded,
// which the server combines fastest.
#include "drivers/x11/shape.h"

#include <algorithm>

namespace vek::x11 {
namespace {

constexpr int kMaxCoordinate = 32767;  // XRectangle positions are 16-bit signed

// Whether the runs in `row` are those of the band starting at `band` at the end of `rects`.
bool SameRuns(const std::vector<XRectangle>& rects, std::size_t band, const std::vector<XRectangle>& row) {
  if (rects.size() - band != row.size()) return false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (rects[band + i].x != row[i].x || rects[band + i].width != row[i].width) return false;
  }
  return true;
}

}  // namespace

std::vector<XRectangle> DrawnRectangles(const drivers::Surface& surface) {
  std::vector<XRectangle> rects;
  std::vector<XRectangle> row;
  const int width = std::min(surface.width, kMaxCoordinate);
  const int height = std::min(surface.height, kMaxCoordinate);
  if (surface.drawn.size() < static_cast<std::size_t>(surface.width) * surface.height) return rects;
  std::size_t band = 0;        // index of the first rectangle of the band above
  bool band_continues = false; // whether the band above ends on the row above
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* drawn = surface.drawn.data() + static_cast<std::size_t>(y) * surface.width;
    row.clear();
    for (int x = 0; x < width;) {
      if (!drawn[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && drawn[x]) ++x;
      row.push_back(XRectangle{static_cast<short>(start), static_cast<short>(y),
                               static_cast<unsigned short>(x - start), 1});
    }
    if (row.empty()) {
      band_continues = false;
    } else if (band_continues && SameRuns(rects, band, row)) {
      for (std::size_t i = band; i < rects.size(); ++i) ++rects[i].height;
    } else {
      band = rects.size();
      rects.insert(rects.end(), row.begin(), row.end());
      band_continues = true;
    }
  }
  return rects;
}

}  // namespace vek::x11
