// errors_test.cpp: X errors and a lost server neither end the process nor print anything.
#include "driver_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace vek::testing {
namespace {

using ErrorsTest = DriverTest;

// Requests on a window someone else destroyed fail on the server; the driver goes on, quietly,
// and its other windows still work.
TEST_F(ErrorsTest, ProtocolErrorsAreSilent) {
  CapturedOutput output;
  const drivers::WindowId gone = ShowWindow({10, 10, 60, 60});
  XDestroyWindow(x_, gone);
  XSync(x_, False);
  driver_->MoveWindow(gone, {20, 20, 80, 80});
  driver_->Present(gone, Filled(50, 50, 0xFF0000).View());
  driver_->HideWindow(gone);
  driver_->ShowWindow(gone, true);
  // The server answers in order: once the next window is exposed, every error has come back.
  const drivers::WindowId next = ShowWindow({100, 100, 150, 150});
  driver_->Present(next, Filled(50, 50, 0xFF0000).View());
  EXPECT_TRUE(WaitFor([&] { return events_.Has({Report::kExposed, next}); }));
  driver_->DestroyWindow(gone);
  EXPECT_EQ(output.Text(), "");
}

// When the server goes away, the loss is reported once, the descriptor is withdrawn, every
// later call is harmless and the driver closes quietly.
TEST_F(ErrorsTest, LostServerIsReportedOnce) {
  const drivers::WindowId w = ShowWindow({10, 10, 60, 60});
  CapturedOutput output;
  XCloseDisplay(x_);
  x_ = nullptr;
  server_->Kill();
  driver_->Present(w, Filled(50, 50, 0xFF0000).View());
  // Events the server sent before it went (the focus of the shown window) may still come.
  const auto lost = [this] {
    return std::count(events_.reports.begin(), events_.reports.end(), Report{Report::kConnectionLost});
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (lost() == 0 && std::chrono::steady_clock::now() < deadline) driver_->Dispatch(events_);
  driver_->Dispatch(events_);
  EXPECT_EQ(lost(), 1);
  EXPECT_EQ(events_.reports.back(), Report{Report::kConnectionLost});
  EXPECT_EQ(driver_->EventFd(), -1);
  EXPECT_EQ(driver_->CreateWindow({{0, 0, 10, 10}, kPopupStyle, kPopupExStyle}), 0u);
  RECT area{};
  EXPECT_FALSE(driver_->WorkArea(&area));
  driver_->ShowWindow(w, true);
  driver_->DestroyWindow(w);
  driver_.reset();
  EXPECT_EQ(output.Text(), "");
}

// An authorization file holding one cookie for any display, which the test never offers.
std::string WriteCookieFile() {
  char name[] = "/tmp/vek-x11-auth-XXXXXX";
  const int fd = mkstemp(name);
  std::string entry;
  const auto field = [&](const std::string& bytes) {
    entry += static_cast<char>(bytes.size() >> 8);
    entry += static_cast<char>(bytes.size() & 0xFF);
    entry += bytes;
  };
  entry += "\xFF\xFF";  // FamilyWild
  field("");
  field("");
  field("MIT-MAGIC-COOKIE-1");
  field("0123456789abcdef");
  EXPECT_EQ(write(fd, entry.data(), entry.size()), static_cast<ssize_t>(entry.size()));
  close(fd);
  return name;
}

// Without a reachable display the module gives no driver, and says nothing: not even when the
// server refuses the connection and gives its reason.
TEST(NoDisplayTest, OpenGivesNothing) {
  if (!XServer::Available()) GTEST_SKIP() << "no Xvfb on the PATH: the X11 driver is not tested";
  const std::string cookies = WriteCookieFile();
  const std::unique_ptr<XServer> guarded = XServer::Start("320x240x24", {"-auth", cookies});
  ASSERT_TRUE(guarded);
  setenv("XAUTHORITY", "/nonexistent", 1);
  for (const char* display :
       {static_cast<const char*>(nullptr), ":4711", "127.0.0.1:99", guarded->name().c_str()}) {
    SCOPED_TRACE(display ? display : "DISPLAY unset");
    if (display) {
      setenv("DISPLAY", display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    CapturedOutput output;
    EXPECT_EQ(OpenModule(), nullptr);
    EXPECT_EQ(output.Text(), "");
  }
  unlink(cookies.c_str());
}

}  // namespace
}  // namespace vek::testing
