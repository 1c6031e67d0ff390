// Running out of memory in the layer: every entry point that the program calls and that
// must make something gives its documented failure instead of an exception, makes nothing,
// and works again once memory is back. The journal of the program's tests allocates on
// its own, so these calls are made here, where nothing stands between test and layer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "alloc_failure.h"
#include "comctl/testing.h"
#include "drivers/memory/screen.h"
#include "gdi/bmp_builder.h"
#include "gdi/testing.h"
#include "user/testing.h"

namespace vek::testing {
namespace {

LRESULT CALLBACK PlainWindow(HWND, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR CALLBACK EndAtOnce(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) EndDialog(window, 7);
  return message == WM_INITDIALOG;
}

// With no allocation to be had.
TEST(OutOfMemory, EntryPointsFailAsDocumented) {
  InstallMemoryScreen({.width = 800, .height = 600, .work_area = RECT{0, 0, 800, 560}});
  TempFile file(BuildBmp(Plain(24, 8, 8, {RGBQUAD{0, 0, 192, 0}})));
  const char* path = file.path();
  HWND window = CreateTestWindow(WS_POPUP, 0, RECT{0, 0, 20, 20}, PlainWindow);
  ASSERT_NE(window, nullptr);
  const UINT load = LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION;
  const LOGPALETTE one_colour{0x0300, 1, {{0, 0, 192, 0}}};
  HBITMAP picture = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, load));
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 0);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(list, nullptr);
  const std::size_t bitmaps = LiveBitmaps(), dcs = LiveDCs();
  const std::size_t palettes = LivePalettes();
  const std::size_t lists = LiveImageLists(), windows = LiveWindows();
  {
    FailingAllocations failing(FailFrom{1});
    EXPECT_EQ(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, load), nullptr);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_EQ(GetWindowDC(window), nullptr);
    EXPECT_EQ(CreateHalftonePalette(nullptr), nullptr);
    EXPECT_EQ(CreatePalette(&one_colour), nullptr);
    EXPECT_EQ(ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 0), nullptr);
    EXPECT_EQ(ImageList_AddMasked(list, picture, RGB(255, 255, 255)), -1);
    EXPECT_EQ(PostMessageA(window, WM_USER, 0, 0), FALSE);
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), nullptr, EndAtOnce, 0), -1);
    EXPECT_EQ(MoveWindow(window, 0, 0, 300, 200, TRUE), TRUE) << "the window moves, with nothing to show";
    EXPECT_GT(failing.Failures(), 0u);
  }
  EXPECT_EQ(LiveBitmaps(), bitmaps);
  EXPECT_EQ(LiveDCs(), dcs);
  EXPECT_EQ(LivePalettes(), palettes);
  EXPECT_EQ(LiveImageLists(), lists);
  EXPECT_EQ(LiveWindows(), windows);
  EXPECT_EQ(ImageList_GetImageCount(list), 0);

  // Memory is back: the same calls work again.
  EXPECT_EQ(ImageList_AddMasked(list, picture, RGB(255, 255, 255)), 0);
  HDC dc = GetDC(window);
  EXPECT_NE(dc, nullptr);
  EXPECT_EQ(ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT), TRUE);
  ReleaseDC(window, dc);
  EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), nullptr, EndAtOnce, 0), 7);
  ImageList_Destroy(list);
  DeleteObject(picture);
  DestroyWindow(window);
}

}  // namespace
}  // namespace vek::testing
