// quiet_output.h: keeping SDL and the sound back ends it loads off the process's console.
#pragma once

namespace vek::sdl {

// Routes SDL's log and the ALSA library's error reports to nowhere. Called before SDL's
// audio is first started; later calls do nothing.
void QuietOutput();

}  // namespace vek::sdl
