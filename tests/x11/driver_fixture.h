// driver_fixture.h: a fresh X server, the vek-x11 module on it, and ways to look at both.
//
// Each test gets its own Xvfb (skipped with a message when there is none), a driver opened
// through the module's entry point as the layer opens it, and a connection of its own to
// read back what the driver made: geometry, properties, shapes and screenshots.
#pragma once

// gtest first: Xlib defines names (None, Bool) that gtest uses.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/display.h"
#include "x_server.h"

namespace vek::testing {

// The popup's styles: WS_POPUP | DS_CENTER | DS_SETFOREGROUND | DS_SETFONT, a tool window.
constexpr DWORD kPopupStyle = 0x80000A40;
constexpr DWORD kPopupExStyle = WS_EX_TOOLWINDOW;

// One report of the driver, as a comparable record.
struct Report {
  enum Kind { kExposed, kActivated, kCloseRequested, kKeyPressed, kConnectionLost, kClicked } kind = kExposed;
  drivers::WindowId window = 0;  // the window it is about
  UINT key = 0;                  // kKeyPressed: the virtual key
  bool flag = false;             // kActivated: active; kKeyPressed: alt held
  LONG x = 0;                    // kClicked: where, in window coordinates
  LONG y = 0;
  bool operator==(const Report&) const = default;
};

class Recorder final : public drivers::DisplayEvents {
 public:
  void Exposed(drivers::WindowId w) override { reports.push_back({Report::kExposed, w}); }
  void Activated(drivers::WindowId w, bool active) override {
    reports.push_back({Report::kActivated, w, 0, active});
  }
  void CloseRequested(drivers::WindowId w) override { reports.push_back({Report::kCloseRequested, w}); }
  void KeyPressed(drivers::WindowId w, UINT key, bool alt) override {
    reports.push_back({Report::kKeyPressed, w, key, alt});
  }
  void ConnectionLost() override { reports.push_back({Report::kConnectionLost}); }
  void Clicked(drivers::WindowId w, POINT at) override {
    reports.push_back({Report::kClicked, w, 0, false, at.x, at.y});
  }

  bool Has(const Report& r) const;
  std::vector<Report> Only(Report::Kind kind) const;

  std::vector<Report> reports;  // in the order they came
};

// Prints a report readably in failure messages.
void PrintTo(const Report& r, std::ostream* out);

// A surface drawn all over in one colour.
drivers::Surface Filled(int width, int height, std::uint32_t rgb);

// Opens a driver through the module, as the layer does; nullptr when the module gives none.
std::unique_ptr<drivers::DisplayDriver> OpenModule();

// Everything written to stdout and stderr (the descriptors) while it lives.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  std::string Text();  // what was written so far; stops capturing

 private:
  int saved_out_ = -1;  // the original stdout
  int saved_err_ = -1;  // the original stderr
  int file_ = -1;       // where both go meanwhile
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The screen the server starts with.
  virtual std::string Screen() const { return "1280x1024x24"; }

  // Delivers the driver's events until `done` holds, waiting for the server in between;
  // gives up after some seconds. Returns done().
  bool WaitFor(const std::function<bool()>& done);
  // Creates a window and shows it in the foreground; waits until it is viewable.
  drivers::WindowId ShowWindow(const RECT& bounds, DWORD style = kPopupStyle, DWORD ex_style = kPopupExStyle);
  // The window's outer rectangle on the root, from the server.
  RECT GeometryOf(Window window);
  // The root window's pixels in `area`, as 0x00RRGGBB.
  std::vector<std::uint32_t> Screenshot(const RECT& area);
  // The window's bounding shape as one byte per pixel (1 inside).
  std::vector<std::uint8_t> ShapeOf(Window window, int width, int height);
  // Paints the root window in one colour, the desktop the tests look through to.
  void SetDesktopColour(std::uint32_t rgb);

  std::unique_ptr<XServer> server_;                 // this test's X server
  ::Display* x_ = nullptr;                          // the test's own connection to it
  std::unique_ptr<drivers::DisplayDriver> driver_;  // under test
  Recorder events_;                                 // what the driver reported
};

}  // namespace vek::testing
