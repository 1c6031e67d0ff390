// driver_fixture.cpp: a fresh X server, the vek-x11 module on it, and ways to look at both.

#include "driver_fixture.h"

#include "x_client.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <dlfcn.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

namespace vek::testing {

// Gives each driver test its own X server, the display driver loaded from its module, and a
// separate X connection, x_, through which the test sees what the server really holds. Requests go
// in through driver_, and WaitFor keeps dispatching the driver's events into events_ until the
// server or the recorded reports show the expected result. Helpers here also search those reports
// and capture what the process prints.
bool Recorder::Has(const Report& r) const {
  return std::find(reports.begin(), reports.end(), r) != reports.end();
}

std::vector<Report> Recorder::Only(Report::Kind kind) const {
  std::vector<Report> out;
  std::copy_if(reports.begin(), reports.end(), std::back_inserter(out),
               [&](const Report& r) { return r.kind == kind; });
  return out;
}

void PrintTo(const Report& r, std::ostream* out) {
  // Indexed by r.kind, so the order must match the values of Report::Kind, and a new kind needs
  // its name here.
  static const char* const kinds[] = {"Exposed",    "Activated",      "CloseRequested",
                                      "KeyPressed", "ConnectionLost", "Clicked"};
  *out << kinds[r.kind] << "(window " << r.window << ", key 0x" << std::hex << r.key << std::dec << ", "
       << (r.flag ? "true" : "false") << ", at " << r.x << "," << r.y << ")";
}

drivers::Surface Filled(int width, int height, std::uint32_t rgb) {
  drivers::Surface s;
  s.Resize(width, height);
  std::fill(s.pixels.begin(), s.pixels.end(), rgb);
  for (std::size_t i = 0; i < s.pixels.size(); ++i) s.MarkDrawn(i);
  return s;
}

std::unique_ptr<drivers::DisplayDriver> OpenModule() {
  // The module stays loaded for the life of the test process, as it does in vek.
  static void* module = dlopen(VEK_X11_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    ADD_FAILURE() << "cannot load " << VEK_X11_MODULE << ": " << dlerror();
    return nullptr;
  }
  auto open = reinterpret_cast<vek_display_module_open_fn>(dlsym(module, VEK_DISPLAY_MODULE_ENTRY));
  if (!open) {
    ADD_FAILURE() << "the module exports no " VEK_DISPLAY_MODULE_ENTRY;
    return nullptr;
  }
  return drivers::ImportDisplay(open());
}

CapturedOutput::CapturedOutput() {
  // Text still buffered from before the capture must go to the real outputs first, or it would end
  // up in the file.
  std::fflush(stdout);
  std::fflush(stderr);
  char name[] = "/tmp/vek-x11-output-XXXXXX";
  file_ = mkstemp(name);
  // The open descriptor keeps the file usable, and nothing stays in /tmp even if the test crashes.
  unlink(name);
  saved_out_ = dup(STDOUT_FILENO);
  saved_err_ = dup(STDERR_FILENO);
  dup2(file_, STDOUT_FILENO);
  dup2(file_, STDERR_FILENO);
}

std::string CapturedOutput::Text() {
  // The capture ends at the first call. Later ones, the destructor's included, find -1 here and
  // return an empty string.
  if (saved_out_ < 0) return {};
  // Flushed while the descriptors still point at the file, so that buffered output is captured
  // rather than printed.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out_, STDOUT_FILENO);
  dup2(saved_err_, STDERR_FILENO);
  close(saved_out_);
  close(saved_err_);
  saved_out_ = saved_err_ = -1;
  std::string text;
  char buffer[512];
  for (off_t at = 0;;) {
    const ssize_t n = pread(file_, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  close(file_);
  return text;
}

CapturedOutput::~CapturedOutput() { Text(); }

void DriverTest::SetUp() {
  if (!XServer::Available()) GTEST_SKIP() << "no Xvfb on the PATH: the X11 driver is not tested";
  server_ = XServer::Start(Screen());
  ASSERT_TRUE(server_) << "Xvfb did not start";
  // Must come before OpenModule, whose entry point is called without a display name.
  setenv("DISPLAY", server_->name().c_str(), 1);
  x_ = XOpenDisplay(server_->name().c_str());
  ASSERT_NE(x_, nullptr);
  driver_ = OpenModule();
  ASSERT_TRUE(driver_);
}

void DriverTest::TearDown() {
  // The driver and the test's connection go before the server they talk to. SetUp may have stopped
  // early, so x_ can still be null.
  driver_.reset();
  if (x_) XCloseDisplay(x_);
  server_.reset();
}

bool DriverTest::WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    driver_->Dispatch(events_);
    if (done()) return true;
    XSync(x_, False);
    pollfd p{driver_->EventFd(), POLLIN, 0};
    // With no descriptor to watch, poll gets a count of 0 and just sleeps 10 ms. The short timeout
    // also rechecks conditions that no driver event announces.
    poll(&p, p.fd >= 0 ? 1 : 0, 10);
  }
  return done();
}

drivers::WindowId DriverTest::ShowWindow(const RECT& bounds, DWORD style, DWORD ex_style) {
  const drivers::WindowId id = driver_->CreateWindow({bounds, style, ex_style});
  EXPECT_NE(id, 0u);
  driver_->ShowWindow(id, true);
  // Mapping is asynchronous, so the id is returned only after the server reports the window
  // viewable, or the wait has failed the test.
  EXPECT_TRUE(WaitFor([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(x_, id, &a) && a.map_state == IsViewable;
  }));
  return id;
}

RECT DriverTest::GeometryOf(Window window) { return WindowBounds(x_, window); }

std::vector<std::uint32_t> DriverTest::Screenshot(const RECT& area) { return RootPixels(x_, area); }

std::vector<std::uint8_t> DriverTest::ShapeOf(Window window, int width, int height) {
  std::vector<std::uint8_t> inside(static_cast<std::size_t>(width) * height, 0);
  int count = 0;
  int ordering = 0;
  XRectangle* rects = XShapeGetRectangles(x_, window, ShapeBounding, &count, &ordering);
  for (int i = 0; i < count; ++i) {
    // Rectangles may reach outside the window, so each is clipped to the mask: x = -2 with width 5
    // marks columns 0 to 2.
    for (int y = std::max<int>(rects[i].y, 0); y < std::min(rects[i].y + rects[i].height, height); ++y) {
      for (int x = std::max<int>(rects[i].x, 0); x < std::min(rects[i].x + rects[i].width, width); ++x) {
        inside[static_cast<std::size_t>(y) * width + x] = 1;
      }
    }
  }
  if (rects) XFree(rects);
  return inside;
}

void DriverTest::SetDesktopColour(std::uint32_t rgb) { SetRootColour(x_, rgb); }

}  // namespace vek::testing
