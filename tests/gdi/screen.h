// screen.h: the virtual screen at a chosen depth, with a fresh system palette, for the GDI
// tests.
#pragma once

#include "drivers/memory/screen.h"
#include "gdi/testing.h"
#include "user/testing.h"

namespace vek::testing {

// Installs a virtual screen of 1024 × 768 pixels at `bits` per pixel, after every window of
// the previous one is gone.
inline void UseDisplayDepth(int bits) {
  ResetWindows();
  InstallMemoryScreen(vek::drivers::ScreenConfig{1024, 768, RECT{0, 0, 1024, 768}, bits});
  ResetSystemPalette();
}

}  // namespace vek::testing
