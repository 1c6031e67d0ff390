// palette_changes.h: who hears that the system palette changed, for the windowing layer.
//
// GDI lies below the windows and does not know them. The windowing layer gives it a hook
// instead, and a realization that changes a colour of the system palette calls it last.
#pragma once

#include <windows.h>

namespace vek::gdi {

// Called with the window whose context was realized (NULL for a memory context), on the
// thread that realized it.
using PaletteChangedHook = void (*)(HWND changer);

// Installs the hook, on the windows' thread.
void SetPaletteChangedHook(PaletteChangedHook hook);

}  // namespace vek::gdi
