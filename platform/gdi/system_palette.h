// system_palette.h: the display's colour table on a palette display (4 or 8 bits per
// pixel), and the mapping of logical palettes into it.
//
// An 8-bit display has 256 entries: the 20 static colours (10 at each end) and 236 free
// ones that realized palettes take. A 4-bit display has the 16 fixed colours of a VGA
// display and nothing free, so its realizations only map to the nearest fixed colour.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "gdi/objects.h"

namespace vek::gdi {

// Maps every entry of `palette` (whose handle value is `id`) into the system palette and
// returns how many entries now map elsewhere than after its last realization. A foreground
// realization first frees every non-static entry, so it may take over the entries of other
// palettes; a background one uses only entries that no palette holds. `system_changed` is
// set when a colour of the system palette changed.
UINT RealizeInSystemPalette(std::uintptr_t id, Palette& palette, bool foreground, bool* system_changed);

// Gives back the entries a deleted palette held; their colours stay until taken.
void ReleaseSystemEntries(std::uintptr_t id);

// The system palette's colours for the present depth (empty on other depths).
std::vector<PALETTEENTRY> SystemPaletteColors();

// The 20 static colours of an 8-bit display, in system-palette order.
std::vector<PALETTEENTRY> StaticColors();

// Back to the static colours for the present depth; every palette counts as never realized.
void ResetSystemPaletteState();

// Gives the display the system palette as it stands (a display just opened or installed).
// The palette tells the display itself of every later change.
void PublishSystemPalette();

}  // namespace vek::gdi
