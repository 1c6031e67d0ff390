// testing.h: what tests can see of GDI: live objects by kind, where objects are selected,
// and the system palette.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace vek::testing {

// Live handles, stock objects not counted.
std::size_t LiveDCs();          // surface and memory contexts
std::size_t LiveBitmaps();
std::size_t LivePalettes();

// Contexts released or deleted while a bitmap or palette other than the default one was
// still selected into them, since the start of the process.
std::size_t DCsReleasedHoldingObjects();

// The memory context `bitmap` is selected into, or NULL.
HDC BitmapSelectedInto(HBITMAP bitmap);
// How many contexts have `palette` selected.
int PaletteSelections(HPALETTE palette);

// Puts the system palette back to its static colours for the display's present depth.
void ResetSystemPalette();

}  // namespace vek::testing
