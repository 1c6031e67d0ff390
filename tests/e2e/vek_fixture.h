// vek_fixture.h: build/vek on a private Xvfb, as a user runs it, and what the X server saw.
//
// Each test gets its own X server (kept from resetting, so root properties and background set
// here outlive every client), its own vek::testing::VekFolder (vek_process.h) with a hive imported
// by build/vek-reg, and a connection of its own that watches which windows are mapped on the
// root. vek runs under faketime at a fixed UTC date, with SDL's dummy sound driver, and is
// killed with whatever it started when it outlives a test's patience.
#pragma once

// gtest first: Xlib defines names (None, Bool) that gtest uses.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vek_process.h"
#include "x_server.h"

namespace vek::testing {

// The UTC date and time the runs happen at ("2026-12-18 21:00:00"): 21:00 of the real
// clock's UTC day, or of the day `days_ahead` later. The hives' start date lies three whole
// days and some hours before today, which picks entry 0 of a one-entry list.
std::string Today(int days_ahead = 0);
std::string LaterToday();  // the same day, 90 minutes later
// The Day value that a run on Today() stamps, as vek-reg shows it ("REG_DWORD 0x16").
std::string TodaysStamp();

class VekTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The screen the server starts with.
  virtual std::string Screen() const { return "1024x768x24"; }
  // Replaces the test's X server by one of `screen` started with the `extra` arguments
  // (more screens, extensions left out), and points the later runs of vek at it.
  void StartServer(const std::string& screen, const std::vector<std::string>& extra = {});

  // A fresh hive: the switch on, the start date above, one entry with these files.
  void MakeHive(const std::filesystem::path& picture, const std::filesystem::path& sound);

  // Starts vek at `utc` under faketime, in the environment of folder_'s runs with the changes
  // in `extra` ("NAME=value"; a bare "NAME" removes it).
  // With `frozen`, faketime holds the clock at `utc` instead of letting it run on from there.
  void StartVek(const std::string& utc = Today(), const std::vector<std::string>& extra = {},
                bool frozen = false);
  // Waits up to `seconds` for vek to end, reading what the server reports meanwhile; kills
  // it and whatever it started when it does not.
  Outcome WaitForVek(int seconds = 30);
  // Runs vek to its end: StartVek then WaitForVek.
  Outcome RunVek(const std::string& utc = Today(), const std::vector<std::string>& extra = {},
                 bool frozen = false);
  bool VekRunning();
  // Sends `signal` to vek (and the faketime that started it).
  void SignalVek(int signal) { vek_->Signal(signal); }

  // Reads what the server reported until `done` holds or `seconds` pass; returns done().
  bool WaitFor(const std::function<bool()>& done, int seconds = 15);
  // The first window mapped since vek last started, waiting for it while vek runs; nothing
  // when vek ended without mapping one.
  std::optional<Window> WaitForPopup();
  // Every window that was ever mapped on the root since the test began.
  const std::vector<Window>& Mapped() const { return mapped_; }
  // Whether `window` is mapped now, as last reported.
  bool Viewable(Window window);

  // Sets the root's _NET_WORKAREA (x, y, width, height per desktop) and
  // _NET_CURRENT_DESKTOP; an empty list removes both.
  void SetWorkAreas(const std::vector<RECT>& areas, long current);
  // Paints the root window in one colour: the desktop vek's popup lies over.
  void SetDesktopColour(std::uint32_t rgb);
  // The root window's pixels in `area`, as 0x00RRGGBB, row by row.
  std::vector<std::uint32_t> Screenshot(const RECT& area);
  // The window's outer rectangle on the root, from the server.
  RECT GeometryOf(Window window);

  // The test's own folder, removed afterwards, with DISPLAY set to this test's server.
  VekFolder folder_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::unique_ptr<XServer> server_;  // this test's X server
  ::Display* x_ = nullptr;           // the test's own connection to it

 private:
  void ReadEvents();

  std::optional<Child> vek_;         // the vek started last, until it is waited for
  std::size_t mapped_at_start_ = 0;  // windows mapped before it started
  std::vector<Window> mapped_;       // every window mapped on the root, in order
  std::map<Window, bool> viewable_;  // whether each is mapped now
};

}  // namespace vek::testing
