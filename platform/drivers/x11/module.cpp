// module.cpp: the entry point of the vek-x11 module.
#include <type_traits>

#include "drivers/x11/x11_display.h"
#include "kernel/no_throw.h"

extern "C" __attribute__((visibility("default"))) const vek_display_table* vek_display_module_open() {
  return vek::NoThrow<const vek_display_table*>(
      nullptr, [] { return vek::drivers::ExportDisplay(vek::x11::X11Display::Open()); });
}

// The type the layer looks the entry point up as.
static_assert(std::is_same_v<decltype(&vek_display_module_open), vek_display_module_open_fn>);
