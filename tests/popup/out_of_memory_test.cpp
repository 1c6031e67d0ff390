// The whole program running out of memory for its picture: the picture is not shown, and
// the sound still plays to its end.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <new>

#include "alloc_failure.h"
#include "program_fixture.h"

namespace vek::testing {
namespace {

const vek::drivers::ScreenConfig kScreen = {.width = 800, .height = 600, .work_area = RECT{0, 0, 800, 560}};

// The whole program when the picture's memory cannot be had: at the load (nothing of the
// picture), or after it (a loaded picture with no surface and no image list to show it
// through). Either way the popup comes up, the sound plays to its end, everything is given
// back, and WinMain returns 0.
TEST_F(ProgramTest, PictureWithoutMemoryStillPlaysTheSound) {
  if (!FailuresCanBeInjected()) GTEST_SKIP() << "operator new is not ours here";
  const struct {
    const char* what;
    int bits;           // of the picture file
    std::size_t limit;  // allocations larger than this fail
  } cases[] = {
      {"the picture itself", 24, 1 << 20},         // 1000 × 1000 × 3 bytes
      {"its surface and image list", 8, 2 << 20},  // 1 MB of picture, 4 MB of surface
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseScreen(kScreen);
    WritePicture(Uniform(1000, 1000, kNavy), c.bits);
    const auto sound = WriteSound(400);
    int result = -1;
    vek::drivers::WindowId shown = 0;
    {
      FailingAllocations failing(FailLarger{c.limit});
      result = RunProgram([&] {
        shown = WaitForPopupShown();
        card_->FinishPlay();
      });
      EXPECT_GT(failing.Failures(), 0u);
    }
    EXPECT_EQ(result, 0);
    EXPECT_NE(shown, 0u);
    EXPECT_EQ(card_->Played(), sound);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace vek::testing
