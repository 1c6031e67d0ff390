// vekctl on a display: preview brings up vek's own popup with the entry's picture while its
// sound plays (SDL's dummy driver), whatever the gates say, and leaves Day alone; status
// says a popup would show when everything it needs is there.
#include <optional>
#include <string>
#include <vector>

#include "vek_fixture.h"
#include "vekctl_run.h"

namespace vek::testing {
namespace {

// A private Xvfb watched for mapped windows (vek_fixture.h), and a hive with one entry.
class VekctlOnDisplay : public VekTest {
 protected:
  void SetUp() override {
    VekTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string dir = folder_.path().string();
    for (const std::vector<std::string>& make :
         {std::vector<std::string>{"convert", "-size", "48x24", "xc:red", "-type", "palette",
                                   "BMP3:" + dir + "/red.bmp"},
          std::vector<std::string>{"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", dir + "/tone.wav",
                                   "synth", "0.6", "sine", "440"}}) {
      ASSERT_EQ(folder_.Run(make).exit_code, 0);
    }
    // Switched on, the start date long past: one entry.
    ASSERT_EQ(Vekctl(folder_, {"add", dir + "/red.bmp", dir + "/tone.wav"}).exit_code, 0);
    ASSERT_EQ(Vekctl(folder_, {"on"}).exit_code, 0);
    ASSERT_EQ(Vekctl(folder_, {"schedule", "--first-day", "2026-01-01"}).exit_code, 0);
  }

  // The size of the first window mapped while `child` runs, or nothing when none was.
  std::optional<SIZE> WatchForPopup(Child& child) {
    const std::size_t before = Mapped().size();
    if (!WaitFor([&] { return Mapped().size() > before || !child.Running(); }, 20) ||
        Mapped().size() == before) {
      return std::nullopt;
    }
    const RECT r = GeometryOf(Mapped()[before]);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
};

// The stamp holds today and the switch is off, yet preview shows the picture at its own
// size until the sound has played, and the stamp is as it was.
TEST_F(VekctlOnDisplay, PreviewShowsThePopupAndKeepsTheStamp) {
  ASSERT_EQ(folder_
                .VekReg({"add", "HKCU\\Software\\Torvelin\\Quillory\\Vek", "/v", "Day", "/t", "REG_DWORD",
                         "/d", "3", "/f"})
                .exit_code,
            0);
  ASSERT_EQ(Vekctl(folder_, {"off"}).exit_code, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"preview", "0"}, std::vector<std::string>{"preview"}}) {
    SCOPED_TRACE(args.size() == 2 ? "entry 0" : "today's entry");
    std::vector<std::string> argv = {(BuildDir() / "vekctl").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child = folder_.Start(argv);
    const std::optional<SIZE> popup = WatchForPopup(child);
    const Outcome preview = child.Wait(std::chrono::seconds(20));
    EXPECT_EQ(preview.exit_code, 0) << preview.err;
    ASSERT_TRUE(popup.has_value()) << "no window was mapped";
    EXPECT_EQ(popup->cx, 48);
    EXPECT_EQ(popup->cy, 24);
    EXPECT_EQ(folder_.Day(), "REG_DWORD 0x3");
  }
  const Outcome missing = Vekctl(folder_, {"preview", "5"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("entry 5 does not exist"), std::string::npos) << missing.err;
}

// With the files, the display and a sound device there, status says the popup shows and
// exits 0; naming the reachable display and the files' formats.
TEST_F(VekctlOnDisplay, StatusSaysThePopupShows) {
  const Outcome status = Vekctl(folder_, {"status", "--at", "2026-03-01T12:00:00+01:00"});
  EXPECT_EQ(status.exit_code, 0) << status.out << status.err;
  EXPECT_EQ(status.out.rfind("At 2026-03-01T11:00:00Z vek would show entry 0.\n", 0), 0u) << status.out;
  for (const char* said :
       {"48x24, ", "PCM 16-bit, mono, 22050 Hz, 0.60 s", "with SHAPE", "a sound device opens"}) {
    EXPECT_NE(status.out.find(said), std::string::npos) << said << "\n" << status.out;
  }
}

}  // namespace
}  // namespace vek::testing
