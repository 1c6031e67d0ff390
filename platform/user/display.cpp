// display.cpp: which display the layer uses, and loading the X11 module on first use.
//
// A test installs its own driver; otherwise the first call of Display() opens the module
// vek-x11.so, looked for next to the running executable and then in the installed module
// folder, and asks its entry point for a driver. A run that never needs a display never
// loads the module, and so never maps libX11.
#include <mutex>

#include "gdi/system_palette.h"
#include "kernel/modules.h"
#include "user/display_state.h"

namespace vek::user {
namespace {

struct DisplayState {
  std::mutex mutex;                                 // guards the fields below
  std::unique_ptr<drivers::DisplayDriver> driver;   // the display, once open
  bool decided = false;                             // installed, or loading was tried
  bool lost = false;                                // the connection went away
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

std::unique_ptr<drivers::DisplayDriver> LoadModule() {
  using Open = drivers::DisplayDriver* (*)();
  auto open = reinterpret_cast<Open>(ModuleEntryPoint("vek-x11.so", "vek_display_module_open"));
  return std::unique_ptr<drivers::DisplayDriver>(open ? open() : nullptr);
}

}  // namespace

drivers::DisplayDriver* OpenedDisplay() {
  DisplayState& state = State();
  std::lock_guard lock(state.mutex);
  return state.driver.get();
}

void MarkDisplayLost() {
  DisplayState& state = State();
  std::lock_guard lock(state.mutex);
  state.lost = true;
}

bool DisplayLost() {
  DisplayState& state = State();
  std::lock_guard lock(state.mutex);
  return state.lost;
}

}  // namespace vek::user

namespace vek::drivers {

// A display just opened or installed is given the system palette, outside the lock, since
// the palette asks the display for its depth.
DisplayDriver* Display() {
  user::DisplayState& state = user::State();
  DisplayDriver* display = nullptr;
  bool opened = false;
  {
    std::lock_guard lock(state.mutex);
    if (!state.decided) {
      state.decided = true;
      state.driver = user::LoadModule();
      opened = state.driver != nullptr;
    }
    display = state.driver.get();
  }
  if (opened) gdi::PublishSystemPalette();
  return display;
}

void InstallDisplay(std::unique_ptr<DisplayDriver> driver) {
  user::DisplayState& state = user::State();
  {
    std::lock_guard lock(state.mutex);
    state.driver = std::move(driver);
    state.decided = true;
    state.lost = false;
  }
  if (user::OpenedDisplay()) gdi::PublishSystemPalette();
}

}  // namespace vek::drivers
