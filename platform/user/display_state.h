// display_state.h: the layer's view of its display beyond what display.h gives everyone.
#pragma once

#include "drivers/display.h"

namespace vek::user {

// The display if it is already open (installed or loaded), without loading one.
drivers::DisplayDriver* OpenedDisplay();

// The display's connection went away: its descriptor is no longer waited on and modal loops
// end as failures. Installing a display clears it.
void MarkDisplayLost();
bool DisplayLost();

}  // namespace vek::user
