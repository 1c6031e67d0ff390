// module.cpp: the entry point of the vek-x11 module.
#include "drivers/x11/x11_display.h"

extern "C" __attribute__((visibility("default"))) vek::drivers::DisplayDriver* vek_display_module_open() {
  return vek::x11::X11Display::Open().release();
}
