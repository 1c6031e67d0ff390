// geometry_test.cpp: where the popup appears and how large it is, read from the X server.
#include "vek_fixture.h"

#include <string>

#include "media.h"

namespace vek::testing {
namespace {

using GeometryTest = VekTest;

// The popup takes its picture's size and is centred in the work area of the current desktop
// (the whole screen when there is none), halves truncated, bounded by the work area's left
// and top edges only.
TEST_F(GeometryTest, CentredInTheWorkArea) {
  struct Case {
    const char* what;
    std::vector<RECT> work_areas;  // per desktop; none: no _NET_WORKAREA at all
    long desktop;                  // _NET_CURRENT_DESKTOP
    int width, height;             // the picture's
    POINT expected;                // the popup's top left corner
  };
  const Case cases[] = {
      {"a taskbar at the bottom", {{0, 0, 1024, 740}}, 0, 300, 201, {362, 269}},
      {"a taskbar on the left", {{60, 0, 1024, 768}}, 0, 300, 201, {392, 283}},
      {"no work area: the whole screen", {}, 0, 200, 100, {412, 334}},
      {"the second desktop's work area", {{0, 0, 1024, 768}, {100, 50, 824, 718}}, 1, 240, 240, {342, 264}},
      {"odd margins", {{0, 0, 1024, 768}}, 0, 301, 203, {361, 282}},
      {"a single pixel", {{0, 0, 1024, 768}}, 0, 1, 1, {511, 383}},
      {"larger than the work area", {{0, 30, 1024, 738}}, 0, 1100, 800, {0, 30}},
  };
  const std::filesystem::path sound = folder_.path() / "tune.wav";
  WriteSound(sound, 700);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path picture =
        folder_.path() / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".bmp");
    WriteBitmap(picture, c.width, c.height, {kWhite, {0, 90, 200}},
                [](int x, int y) { return (x + y) % 3 ? 1 : 0; });
    MakeHive(picture, sound);
    SetWorkAreas(c.work_areas, c.desktop);
    StartVek();
    const std::optional<Window> popup = WaitForPopup();
    ASSERT_TRUE(popup) << "no popup was shown";
    const RECT bounds = GeometryOf(*popup);
    EXPECT_EQ(bounds.left, c.expected.x);
    EXPECT_EQ(bounds.top, c.expected.y);
    EXPECT_EQ(bounds.right - bounds.left, c.width);
    EXPECT_EQ(bounds.bottom - bounds.top, c.height);
    const Outcome run = WaitForVek();
    EXPECT_EQ(run.exit_code, 0);
  }
}

}  // namespace
}  // namespace vek::testing
