// placement_test.cpp: the popup's sizing to its picture and centring in the work area, and
// the frame sizes behind them.
#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../gdi/bmp_builder.h"
#include "fixture.h"
#include "popup/placement.h"

namespace vek::testing {
namespace {

using vek::drivers::ScreenConfig;

struct CentreCase {
  const char* what;
  ScreenConfig screen;
  SIZE window;
  POINT expected;
};

class CentreTest : public ScreenTest, public ::testing::WithParamInterface<CentreCase> {};

// The window keeps its size and lands at half the spare room of the work area (the whole
// screen when there is none), never left of or above the work area.
TEST_P(CentreTest, PlacesTheWindow) {
  const CentreCase& c = GetParam();
  UseScreen(c.screen);
  const HWND window = MakeWindow(WS_POPUP, RECT{7, 9, 7 + c.window.cx, 9 + c.window.cy});

  CenterInWorkArea(window);

  RECT outer{};
  ASSERT_TRUE(GetWindowRect(window, &outer));
  EXPECT_EQ(outer.left, c.expected.x);
  EXPECT_EQ(outer.top, c.expected.y);
  EXPECT_EQ(outer.right - outer.left, c.window.cx);
  EXPECT_EQ(outer.bottom - outer.top, c.window.cy);
  EXPECT_EQ(screen().Bounds(DisplayWindowOf(window)).left, c.expected.x) << "the display follows";
}

const ScreenConfig kTaskbarBelow{1024, 768, RECT{0, 0, 1024, 740}, 32};
const ScreenConfig kTaskbarLeft{1024, 768, RECT{60, 0, 1024, 768}, 32};
const ScreenConfig kNoWorkArea{640, 480, std::nullopt, 32};

INSTANTIATE_TEST_SUITE_P(
    WorkAreas, CentreTest,
    ::testing::Values(CentreCase{"halves", kTaskbarBelow, {300, 201}, {362, 269}},
                      CentreCase{"taskbar_left", kTaskbarLeft, {300, 201}, {392, 283}},
                      CentreCase{"no_work_area", kNoWorkArea, {200, 100}, {220, 190}},
                      CentreCase{"exactly_as_wide", kTaskbarLeft, {964, 100}, {60, 334}},
                      CentreCase{"one_pixel_wider", kTaskbarLeft, {965, 100}, {60, 334}},
                      CentreCase{"much_wider_and_taller", kTaskbarLeft, {3000, 2000}, {60, 0}},
                      CentreCase{"odd_margins_truncate", kTaskbarBelow, {1017, 733}, {3, 3}}),
    [](const auto& test) { return std::string(test.param.what); });

// A bitmap file of `width` x `height` in one colour, loaded as the popup loads its picture.
class PictureFile {
 public:
  PictureFile(int width, int height) {
    BmpSpec layout;
    layout.bits = 24;
    layout.width = width;
    layout.height = height;
    layout.indexes.assign(static_cast<std::size_t>(width) * height, 0);
    layout.colors = {RGBQUAD{0x10, 0x80, 0xC0, 0}};
    path_ = std::filesystem::temp_directory_path() /
            ("user_test_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
             std::to_string(getpid()) + ".bmp");
    const std::vector<std::uint8_t> bytes = BuildBmp(layout);
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bitmap_ = static_cast<HBITMAP>(LoadImageA(nullptr, path_.c_str(), IMAGE_BITMAP, 0, 0, 0x2050));
  }
  ~PictureFile() {
    if (bitmap_) DeleteObject(bitmap_);
    std::filesystem::remove(path_);
  }
  HBITMAP bitmap() const { return bitmap_; }

 private:
  std::filesystem::path path_;  // the file
  HBITMAP bitmap_ = nullptr;    // loaded from it
};

struct FitCase {
  const char* what;
  DWORD style;
  DWORD ex_style;
  SIZE picture;  // 0 x 0: no picture at all
  SIZE outer;    // the window's outer size afterwards
};

class FitTest : public ScreenTest, public ::testing::WithParamInterface<FitCase> {};

// The client area becomes exactly the picture, the window goes to the origin, and the
// picture is left selected into nothing with every context released.
TEST_P(FitTest, GivesTheClientAreaThePictureSize) {
  const FitCase& c = GetParam();
  const HWND window = MakeWindow(c.style, RECT{100, 50, 328, 404}, c.ex_style);
  std::optional<PictureFile> picture;
  if (c.picture.cx) picture.emplace(c.picture.cx, c.picture.cy);
  const HBITMAP bitmap = picture ? picture->bitmap() : nullptr;
  if (picture) {
    ASSERT_NE(bitmap, nullptr);
  }

  FitWindowToBitmap(window, bitmap);

  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(outer.right, c.outer.cx);
  EXPECT_EQ(outer.bottom, c.outer.cy);
  EXPECT_EQ(client.right, c.picture.cx);
  EXPECT_EQ(client.bottom, c.picture.cy);
  EXPECT_EQ(LiveDCs(), 0u);
  if (bitmap) {
    EXPECT_EQ(BitmapSelectedInto(bitmap), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, FitTest,
                         ::testing::Values(FitCase{"popup",
                                                   WS_POPUP | DS_CENTER | DS_SETFOREGROUND | DS_SETFONT,
                                                   WS_EX_TOOLWINDOW,
                                                   {300, 201},
                                                   {300, 201}},
                                           FitCase{"bordered", WS_POPUP | WS_BORDER, 0, {40, 30}, {42, 32}},
                                           FitCase{"captioned", WS_CAPTION, 0, {40, 30}, {46, 55}},
                                           FitCase{"no_picture", WS_POPUP, WS_EX_TOOLWINDOW, {0, 0}, {0, 0}}),
                         [](const auto& test) { return std::string(test.param.what); });

// What AdjustWindowRectEx adds on each side for the frame styles; nothing at all for a
// window without border or caption.
TEST(AdjustWindowRectEx, AddsTheFrameOfTheStyles) {
  struct Case {
    DWORD style;
    DWORD ex_style;
    BOOL menu;
    RECT insets;  // left, top, right, bottom
  };
  const Case cases[] = {
      {WS_POPUP, 0, FALSE, {0, 0, 0, 0}},
      {WS_POPUP | DS_CENTER | DS_SETFOREGROUND | DS_SETFONT, WS_EX_TOOLWINDOW, FALSE, {0, 0, 0, 0}},
      {WS_POPUP | WS_BORDER, 0, FALSE, {1, 1, 1, 1}},
      {WS_POPUP | WS_DLGFRAME, 0, FALSE, {3, 3, 3, 3}},
      {WS_POPUP, WS_EX_DLGMODALFRAME, FALSE, {3, 3, 3, 3}},
      {WS_POPUP | WS_CAPTION, 0, FALSE, {3, 22, 3, 3}},
      {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, FALSE, {3, 18, 3, 3}},
      {WS_OVERLAPPEDWINDOW, 0, FALSE, {4, 23, 4, 4}},
      {WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, TRUE, {6, 44, 6, 6}},
      {WS_POPUP | WS_BORDER, WS_EX_STATICEDGE, FALSE, {2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    RECT r{100, 200, 400, 500};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.ex_style));
    EXPECT_EQ(100 - r.left, c.insets.left) << std::hex << c.style << " " << c.ex_style;
    EXPECT_EQ(200 - r.top, c.insets.top) << std::hex << c.style << " " << c.ex_style;
    EXPECT_EQ(r.right - 400, c.insets.right) << std::hex << c.style << " " << c.ex_style;
    EXPECT_EQ(r.bottom - 500, c.insets.bottom) << std::hex << c.style << " " << c.ex_style;
  }
}

}  // namespace
}  // namespace vek::testing
