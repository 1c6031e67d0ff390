// devices.h: whether the display and a sound device that vek would use can be reached now.
// Each probe opens what vek would open and closes it again; only the commands that need an
// answer call them, so the others never load libX11 or SDL.
#pragma once

#include <string>

#include "drivers/audio.h"

namespace vekctl {

struct Reach {
  bool ok = false;   // it can be reached
  std::string text;  // what was found, or what stands in the way
};

// $DISPLAY: an X server with the SHAPE extension, and vek's display module.
Reach ProbeDisplay();
// A sound output for `format` through vek's sound module.
Reach ProbeSoundDevice(const vek::drivers::AudioFormat& format);

}  // namespace vekctl
