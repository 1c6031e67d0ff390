// vek_fixture.cpp: build/vek on a private Xvfb, as a user runs it, and what the X server saw.
#include "vek_fixture.h"

#include <X11/Xatom.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "x_client.h"

namespace vek::testing {
namespace {

namespace fs = std::filesystem;

// Seconds since 1970 at `minutes` past 00:00 UTC of the real clock's day.
std::int64_t Ahead(int minutes) {
  constexpr std::int64_t kDay = 86400;
  // The integer division drops the time of day, so minutes count from midnight; a negative count
  // reaches back into earlier days.
  return std::time(nullptr) / kDay * kDay + minutes * 60;
}

std::string UtcText(std::int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm fields{};
  gmtime_r(&t, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
  return text;
}

// Always eight digits, padded with zeros, for the dword: values of a .reg text: 0x1d becomes
// 0000001d. The ninth byte holds the terminator.
std::string Hex8(std::uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// Quotes a value for a .reg text, where a backslash or a quote needs a backslash before it: a\b
// becomes "a\\b".
std::string RegString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// One day ahead is (24 + 21) * 60 = 2700 minutes past today's midnight, 21:00 tomorrow.
std::string Today(int days_ahead) { return UtcText(Ahead((days_ahead * 24 + 21) * 60)); }
std::string LaterToday() { return UtcText(Ahead(22 * 60 + 30)); }

std::string TodaysStamp() {
  const time_t t = static_cast<time_t>(Ahead(21 * 60));
  tm fields{};
  gmtime_r(&t, &fields);
  char text[32];
  // The day of the month in hex without padding: the 22nd gives 0x16, the 5th gives 0x5.
  std::snprintf(text, sizeof text, "REG_DWORD 0x%x", fields.tm_mday);
  return text;
}

void VekTest::SetUp() {
  if (!XServer::Available()) GTEST_SKIP() << "no Xvfb on the PATH: vek is not run on a display";
  StartServer(Screen());
}

void VekTest::StartServer(const std::string& screen, const std::vector<std::string>& extra) {
  ASSERT_FALSE(vek_) << "vek is still running on the old server";
  // The connection closes before its server goes, since Xlib ends the whole process when it finds
  // a connection broken. The null keeps TearDown from closing it twice if an assertion below
  // returns early.
  if (x_) XCloseDisplay(x_);
  x_ = nullptr;
  server_.reset();
  server_ = XServer::Start(screen, extra);
  ASSERT_TRUE(server_) << "Xvfb did not start";
  folder_.UseDisplay(server_->name());
  x_ = XOpenDisplay(server_->name().c_str());
  ASSERT_NE(x_, nullptr);
  // Asks for map, unmap and destroy reports on the root's children. The sync makes sure the server
  // has the request before any vek starts, or its first window could be missed.
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
  XSync(x_, False);
}

void VekTest::TearDown() {
  vek_.reset();
  if (x_) XCloseDisplay(x_);
  server_.reset();
}

// The start is 720 - 4320 = -3600 minutes from today's midnight, 3 days and 9 hours before a run
// on Today(). 11644473600 seconds lie between 1601 and 1970, and a FILETIME counts ten million
// ticks a second; the hive holds the 64 bits as two dwords.
void VekTest::MakeHive(const fs::path& picture, const fs::path& sound) {
  // Three days before today at 12:00 UTC, as a FILETIME count.
  const auto start = static_cast<std::uint64_t>(Ahead(12 * 60 - 3 * 24 * 60) + 11644473600ll) * 10000000ull;
  const std::string key = "HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory";
  const std::string reg = "REGEDIT4\r\n\r\n[" + key + "]\r\n\"State\"=dword:00000001\r\n\r\n[" + key +
                          "\\Vek]\r\n\"NoDays\"=dword:00000001\r\n\r\n[" + key +
                          "\\Vek\\LastDate]\r\n\"Low\"=dword:" + Hex8(static_cast<std::uint32_t>(start)) +
                          "\r\n\"High\"=dword:" + Hex8(static_cast<std::uint32_t>(start >> 32)) +
                          "\r\n\r\n[" + key + "\\Vek\\0]\r\n\"Picture\"=" + RegString(picture.string()) +
                          "\r\n\"Sound\"=" + RegString(sound.string()) + "\r\n";
  const Outcome imported = folder_.Import(reg);
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
}

void VekTest::StartVek(const std::string& utc, const std::vector<std::string>& extra, bool frozen) {
  ASSERT_FALSE(vek_) << "vek is already running";
  // Reports still under way are read before the mark is set, so that windows mapped earlier, a
  // window manager's for instance, are not taken for this run's popup.
  XSync(x_, False);
  ReadEvents();
  mapped_at_start_ = mapped_.size();
  const std::string vek = (BuildDir() / "vek").string();
  // faketime -f takes the clock's setting as it stands: a bare date stops the clock there.
  const std::vector<std::string> argv = frozen ? std::vector<std::string>{"faketime", "-f", utc, vek}
                                               : std::vector<std::string>{"faketime", utc + " UTC", vek};
  // LeakSanitizer's look at the process as it exits cannot run beside faketime's preload in
  // a process with threads (glibc aborts on a futex error), so in a sanitizer build this vek
  // is not checked for leaks; the in-process popup tests are.
  std::vector<std::string> changes;
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    // The last setting of an option wins: the caller's options can override the link order check,
    // which faketime's preload would trip, but not the leak setting.
    changes.push_back(std::string("ASAN_OPTIONS=verify_asan_link_order=0:") + asan + ":detect_leaks=0");
  }
  changes.insert(changes.end(), extra.begin(), extra.end());
  vek_.emplace(folder_.Start(argv, changes));
}

bool VekTest::VekRunning() { return vek_ && vek_->Running(); }

// Returns an empty Outcome when no vek was started. The deadline is on the steady clock, so
// setting the system's clock does not move it.
Outcome VekTest::WaitForVek(int seconds) {
  if (!vek_) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (VekRunning() && std::chrono::steady_clock::now() < deadline) {
    ReadEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const Outcome outcome = vek_->Finish();
  vek_.reset();
  if (outcome.hung) ADD_FAILURE() << "vek did not end within " << seconds << " seconds; killed";
  // Fetches what the server reported up to the end, so that Viewable and Mapped take in the
  // popup's last unmap or destroy.
  XSync(x_, False);
  ReadEvents();
  return outcome;
}

Outcome VekTest::RunVek(const std::string& utc, const std::vector<std::string>& extra, bool frozen) {
  StartVek(utc, extra, frozen);
  return WaitForVek();
}

// Takes only events that have already arrived, so it never blocks. A window mapped twice is listed
// twice in mapped_, while viewable_ keeps just its latest state.
void VekTest::ReadEvents() {
  while (XPending(x_) > 0) {
    XEvent e;
    XNextEvent(x_, &e);
    if (e.type == MapNotify) {
      mapped_.push_back(e.xmap.window);
      viewable_[e.xmap.window] = true;
    } else if (e.type == UnmapNotify) {
      viewable_[e.xunmap.window] = false;
    } else if (e.type == DestroyNotify) {
      viewable_[e.xdestroywindow.window] = false;
    }
  }
}

bool VekTest::WaitFor(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    XSync(x_, False);
    ReadEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look after the deadline, so a condition met during the final sleep still counts, and
  // a wait of zero seconds checks once.
  return done();
}

bool VekTest::Viewable(Window window) {
  XSync(x_, False);
  ReadEvents();
  // A window never reported is entered as not viewable.
  return viewable_[window];
}

std::optional<Window> VekTest::WaitForPopup() {
  const auto shown = [&] { return mapped_.size() > mapped_at_start_; };
  // The first wait also ends when vek does. The second allows one more second for the map report
  // of a vek that showed its window and ended quickly.
  if (!WaitFor([&] { return shown() || !VekRunning(); }) || !WaitFor(shown, 1)) return std::nullopt;
  // With three windows mapped before the start, index 3 is the first of this run.
  return mapped_[mapped_at_start_];
}

void VekTest::SetWorkAreas(const std::vector<RECT>& areas, long current) {
  const Window root = DefaultRootWindow(x_);
  const Atom workarea = XInternAtom(x_, "_NET_WORKAREA", False);
  const Atom desktop = XInternAtom(x_, "_NET_CURRENT_DESKTOP", False);
  if (areas.empty()) {
    XDeleteProperty(x_, root, workarea);
    XDeleteProperty(x_, root, desktop);
  } else {
    // Xlib takes 32-bit property items as longs, whatever a long's size. Each area gives four,
    // with edges turned into sizes: {0, 30, 1024, 768} becomes 0, 30, 1024, 738.
    std::vector<long> values;
    for (const RECT& a : areas)
      values.insert(values.end(), {a.left, a.top, a.right - a.left, a.bottom - a.top});
    XChangeProperty(x_, root, workarea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    XChangeProperty(x_, root, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&current), 1);
  }
  // The server has handled the change when this returns, so a vek started next finds it in place.
  XSync(x_, False);
}

void VekTest::SetDesktopColour(std::uint32_t rgb) { SetRootColour(x_, rgb); }

std::vector<std::uint32_t> VekTest::Screenshot(const RECT& area) { return RootPixels(x_, area); }

RECT VekTest::GeometryOf(Window window) { return WindowBounds(x_, window); }

}  // namespace vek::testing
