// display.cpp: which display the layer uses, and loading the X11 module on first use.
//
// A test installs its own driver; otherwise the first call of Display() opens the module
// vek-x11.so, looked for next to the running executable and then in the installed module
// folder, and asks its entry point for a driver. A run that never needs a display never
// loads the module, and so never maps libX11.
#include <atomic>

#include "drivers/driver_slot.h"
#include "gdi/system_palette.h"
#include "user/display_state.h"

namespace vek::user {
namespace {

drivers::DriverSlot<drivers::DisplayDriver, vek_display_table>& Slot() {
  static drivers::DriverSlot<drivers::DisplayDriver, vek_display_table> slot(
      "vek-x11.so", VEK_DISPLAY_MODULE_ENTRY, drivers::ExportDisplay, drivers::ImportDisplay);
  return slot;
}

std::atomic<bool> lost{false};  // the connection went away

}  // namespace

drivers::DisplayDriver* OpenedDisplay() { return Slot().Current(); }

void MarkDisplayLost() { lost = true; }

bool DisplayLost() { return lost; }

}  // namespace vek::user

namespace vek::drivers {

// A display just opened or installed is given the system palette, outside the slot's lock,
// since the palette asks the display for its depth.
DisplayDriver* Display() {
  bool opened = false;
  DisplayDriver* display = user::Slot().Get(&opened);
  if (opened) gdi::PublishSystemPalette();
  return display;
}

void InstallDisplay(std::unique_ptr<DisplayDriver> driver) {
  user::Slot().Install(std::move(driver));
  user::lost = false;
  if (user::OpenedDisplay()) gdi::PublishSystemPalette();
}

}  // namespace vek::drivers
