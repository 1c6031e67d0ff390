// The dialog procedure called directly on a window of its own: what it answers for each
// message, a palette change of its own making, and the messages that can still come once
// the popup has ended, which must touch nothing it released.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "journal.h"
#include "popup/popup_dialog.h"
#include "program_fixture.h"
#include "gdi/testing.h"
#include "user/testing.h"

namespace vek::testing {
namespace {

LRESULT CALLBACK PlainWindow(HWND, UINT, WPARAM, LPARAM) { return 0; }

class ProcedureTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    UseScreen({.width = 640, .height = 480, .bits_per_pixel = 8});
    window_ = CreateTestWindow(WS_POPUP, WS_EX_TOOLWINDOW, RECT{0, 0, 20, 20}, PlainWindow);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    ProgramTest::TearDown();
  }
  // The calls made, but for contexts (which BeginPaint takes for itself as well).
  std::vector<std::string> Functions() {
    std::vector<std::string> names;
    for (const Call& call : Journal()) {
      if (call.function != "GetDC" && call.function != "ReleaseDC") names.push_back(call.function);
    }
    return names;
  }
  HWND window_ = nullptr;
};

// Messages the popup leaves to the default processing, so that nothing the user does ends
// it, are answered FALSE and cause no call.
TEST_F(ProcedureTest, MessagesLeftToTheDefault) {
  const struct {
    UINT message;
    WPARAM wparam;
  } left[] = {{WM_COMMAND, IDOK},        {WM_COMMAND, IDCANCEL},  {WM_CLOSE, 0},
              {WM_SYSCOMMAND, SC_CLOSE}, {WM_KEYDOWN, VK_ESCAPE}, {WM_LBUTTONDOWN, 0},
              {WM_QUERYNEWPALETTE, 0},   {WM_SETFONT, 0},         {WM_USER, 0}};
  for (const auto& m : left) {
    EXPECT_EQ(PopupDialogProc(window_, m.message, m.wparam, 0), FALSE) << std::hex << m.message;
  }
  EXPECT_TRUE(Journal().empty());
}

// A change of the system palette that the popup made itself needs nothing; one made by
// another window makes it realize its palette as a background palette. Both answer TRUE.
TEST_F(ProcedureTest, PaletteChanged) {
  PopupPalette = CreateHalftonePalette(nullptr);
  EXPECT_EQ(PopupDialogProc(window_, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(window_), 0), TRUE);
  EXPECT_TRUE(Journal().empty());

  HWND other = CreateTestWindow(WS_POPUP, 0, RECT{0, 0, 5, 5}, PlainWindow);
  EXPECT_EQ(PopupDialogProc(window_, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(other), 0), TRUE);
  const auto calls = Journal();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, "GetDC");
  EXPECT_EQ(calls[1], (Call{"SelectPalette",
                            {calls[1].arguments[0], reinterpret_cast<std::uintptr_t>(PopupPalette), TRUE},
                            calls[1].result}));
  EXPECT_EQ(calls[2].function, "RealizePalette");
  DeleteObject(PopupPalette);
  PopupPalette = nullptr;
  DestroyWindow(other);
}

// Once the popup has ended its handles are NULL, and a late activation, palette change or
// paint makes its calls as always, with NULL where the released objects were: nothing
// released is handed on, nothing is realized or drawn, and no object is made or left
// selected. All answer TRUE.
TEST_F(ProcedureTest, MessagesAfterTheEnd) {
  ASSERT_EQ(PopupPalette, nullptr);
  ASSERT_EQ(PopupImageList, nullptr);
  const std::vector<std::string> realize = {"SelectPalette", "RealizePalette", "SelectPalette"};
  const std::vector<std::string> paint = {"BeginPaint", "EndPaint", "SelectPalette", "ImageList_Draw",
                                          "SelectPalette"};
  const struct {
    UINT message;
    WPARAM wparam;
    std::vector<std::string> calls;
  } late[] = {
      {WM_ACTIVATE, WA_INACTIVE, realize},
      {WM_ACTIVATE, WA_ACTIVE, realize},
      {WM_PALETTECHANGED, 0, realize},
      {WM_PAINT, 0, paint},
      {WM_ERASEBKGND, 0, {}},
  };
  const std::size_t dcs = LiveDCs(), palettes = LivePalettes();
  const std::size_t held = DCsReleasedHoldingObjects();
  for (const auto& m : late) {
    ClearJournal();
    EXPECT_EQ(PopupDialogProc(window_, m.message, m.wparam, 0), TRUE) << std::hex << m.message;
    EXPECT_EQ(Functions(), m.calls) << std::hex << m.message;
    for (const Call& call : Journal()) {
      if (call.function == "SelectPalette") {
        EXPECT_EQ(call.arguments[1], 0u) << "only NULL is selected";
        EXPECT_EQ(call.result, 0u) << "and selecting it does nothing";
      }
      if (call.function == "RealizePalette") {
        EXPECT_EQ(call.result, 0u) << "the default palette changes nothing";
      }
      if (call.function == "ImageList_Draw") {
        EXPECT_EQ(call.arguments[0], 0u);
        EXPECT_EQ(call.result, static_cast<std::uintptr_t>(FALSE));
      }
    }
  }
  EXPECT_EQ(LiveDCs(), dcs);
  EXPECT_EQ(LivePalettes(), palettes);
  EXPECT_EQ(DCsReleasedHoldingObjects(), held);
}

}  // namespace
}  // namespace vek::testing
