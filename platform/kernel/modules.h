// modules.h: finding and opening the layer's driver modules.
//
// The real display and audio drivers live in modules of their own (vek-x11.so, vek-sdl.so),
// opened only when first needed, so that a run which never shows a window or plays a sound
// never maps libX11 or libSDL2. A module is looked for next to the running executable (the
// build folder, or a copied install), then in the module folder of the tree the executable
// lies in (../lib/vek from bin/), then in the configured module folder.
#pragma once

namespace vek {

// The entry point `symbol` of the module `file_name`, or nullptr when no module of that
// name can be opened or it lacks the entry point. A module once opened stays loaded for
// the life of the process: the drivers it makes run its code.
void* ModuleEntryPoint(const char* file_name, const char* symbol);

}  // namespace vek
