// quiet_output.h: keeping SDL and the sound back ends it loads off the process's console.
#pragma once

namespace vek::sdl {

// From now until EndQuietOutput(), nothing SDL or a back end writes reaches the process's
// stdout or stderr. Called before SDL's audio is started; calls while it is in force do
// nothing more.
void QuietOutput();
// Gives the process its stdout and stderr back, once SDL is shut down.
void EndQuietOutput();

}  // namespace vek::sdl
