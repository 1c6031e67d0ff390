// The whole program on the virtual screen: from WinMain through the popup's life to its
// end on the sound's notification, with what the screen shows, what the card plays and
// what is left behind.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "journal.h"
#include "program_fixture.h"

namespace vek::testing {
namespace {

using vek::drivers::MemoryScreen;
using vek::drivers::ScreenConfig;
using vek::drivers::WindowId;

const ScreenConfig kScreen = {.width = 800, .height = 600, .work_area = RECT{0, 0, 800, 560}};

// What the screen showed over the popup while it was up.
struct Shown {
  WindowId window = 0;
  RECT bounds{};
  std::vector<std::uint32_t> pixels;  // over bounds, rows from the top
};

Shown Capture(const MemoryScreen& screen, WindowId window) {
  Shown s{window, screen.Bounds(window), {}};
  for (LONG y = s.bounds.top; y < s.bounds.bottom; ++y) {
    for (LONG x = s.bounds.left; x < s.bounds.right; ++x) s.pixels.push_back(screen.Pixel(x, y));
  }
  return s;
}

// The index of the first call of `function` at or after `from`, or the journal's size.
std::size_t Find(const std::vector<Call>& calls, const std::string& function, std::size_t from = 0) {
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i].function == function) return i;
  }
  return calls.size();
}

// The calls after `from` that pass any of `handles`.
std::vector<Call> UsesAfter(const std::vector<Call>& calls, std::size_t from,
                            std::set<std::uintptr_t> handles) {
  std::vector<Call> uses;
  for (std::size_t i = from + 1; i < calls.size(); ++i) {
    for (std::uintptr_t a : calls[i].arguments) {
      if (a != 0 && handles.count(a)) uses.push_back(calls[i]);
    }
  }
  return uses;
}

// Pictures with white and without, at both depths of file: the popup is centred in the
// work area with exactly the picture's size, shows the picture where it is not pure white
// and the screen beneath where it is; the sound plays once; WinMain returns 0 after the end.
TEST_F(ProgramTest, ShowsThePictureWhileTheSoundPlays) {
  const struct {
    const char* what;
    PictureSpec picture;
    int bits;
  } cases[] = {
      {"mixed, 24-bit", MixedPicture(40, 30), 24},
      {"mixed, 8-bit", MixedPicture(33, 17), 8},
      {"no white", Uniform(20, 10, kRed), 24},
      {"all white", Uniform(25, 12, kWhite), 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseScreen(kScreen);
    WritePicture(c.picture, c.bits);
    const auto sound = WriteSound(400);
    Shown shown;
    const int result = RunProgram([&] {
      shown.window = WaitForPopupShown();
      if (shown.window != 0 && WaitForPaint(0)) shown = Capture(*screen_, shown.window);
      card_->FinishPlay();
    });
    EXPECT_EQ(result, 0);
    ASSERT_NE(shown.window, 0u) << "never shown";
    const int w = c.picture.width, h = c.picture.height;
    EXPECT_EQ(shown.bounds.right - shown.bounds.left, w);
    EXPECT_EQ(shown.bounds.bottom - shown.bounds.top, h);
    EXPECT_EQ(shown.bounds.left, (800 - w) / 2);
    EXPECT_EQ(shown.bounds.top, (560 - h) / 2);
    ASSERT_EQ(shown.pixels.size(), c.picture.pixels.size());
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t picture = c.picture.pixels[y * w + x];
        const std::uint32_t expected =
            picture == kWhite ? MemoryScreen::Background(shown.bounds.left + x, shown.bounds.top + y)
                              : picture;
        wrong += shown.pixels[y * w + x] != expected;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(card_->Played(), sound);
    EXPECT_FALSE(screen_->IsShown(shown.window));
    TearDown();
    SetUp();
  }
}

// A sound that cannot start (no file, a file that is no sound, no sound device): the
// popup is never shown, nothing plays, and the set-up runs to its end and then gives the
// picture back, image list first, before WinMain returns 0.
TEST_F(ProgramTest, SoundThatCannotStart) {
  enum class SoundFile { kNone, kNotASound, kWave };
  const struct {
    const char* what;
    SoundFile file;
    bool device;
  } cases[] = {{"no sound file", SoundFile::kNone, true},
               {"not a sound", SoundFile::kNotASound, true},
               {"no sound device", SoundFile::kWave, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseScreen(kScreen);
    if (!c.device) card_ = &InstallSoundCard(false);
    WritePicture(MixedPicture(16, 16));
    if (c.file == SoundFile::kWave) WriteSound(100);
    if (c.file == SoundFile::kNotASound) std::ofstream(sound_path_) << "not a wave file";
    EXPECT_EQ(RunProgram([] {}), 0);
    EXPECT_EQ(screen_->ForegroundRequests(), 0);
    EXPECT_TRUE(screen_->ShownWindows().empty());
    EXPECT_TRUE(card_->Played().empty());

    std::vector<std::string> order;
    for (const Call& call : Journal()) {
      for (const char* f : {"EndDialog", "InitCommonControls", "ImageList_Create", "ImageList_AddMasked",
                            "ImageList_Remove", "ImageList_Destroy", "DeleteObject"}) {
        if (call.function == f) order.push_back(f);
      }
    }
    const std::vector<std::string> expected = {
        "EndDialog",        "InitCommonControls", "ImageList_Create", "ImageList_AddMasked",
        "ImageList_Remove", "ImageList_Destroy",  "DeleteObject",     "DeleteObject"};
    EXPECT_EQ(order, expected);
    TearDown();
    SetUp();
  }
}

// A picture that cannot be loaded: nothing of the popup shows, the sound plays all the
// same, and the popup ends on its notification.
TEST_F(ProgramTest, MissingPicture) {
  UseScreen(kScreen);
  const auto sound = WriteSound(300);
  WindowId window = 0;
  std::vector<std::uint32_t> screen_pixels;
  const int result = RunProgram([&] {
    window = WaitForPopupShown();
    card_->FinishPlay();
  });
  EXPECT_EQ(result, 0);
  EXPECT_NE(window, 0u);
  EXPECT_EQ(card_->Played(), sound);
  for (int y = 250; y < 310; ++y) {
    for (int x = 370; x < 430; ++x) ASSERT_EQ(screen_->Pixel(x, y), MemoryScreen::Background(x, y));
  }
  const auto calls = Journal();
  ASSERT_LT(Find(calls, "LoadImageA"), calls.size());
  EXPECT_EQ(calls[Find(calls, "LoadImageA")].result, 0u);
  // There is no image list either: a paint hands NULL on, which draws nothing.
  for (std::size_t i = Find(calls, "ImageList_Draw"); i < calls.size();
       i = Find(calls, "ImageList_Draw", i + 1)) {
    EXPECT_EQ(calls[i].arguments[0], 0u);
    EXPECT_EQ(calls[i].result, static_cast<std::uintptr_t>(FALSE));
  }
}

// The teardown on the notification, in its order, whatever the notification says: the
// sound device closed, the image list emptied and destroyed, the palette and then the
// picture deleted, the dialog ended; and none of them used again while the popup goes.
TEST_F(ProgramTest, TeardownOrder) {
  const struct {
    const char* what;
    bool failure;
  } cases[] = {{"played to the end", false}, {"failed while playing", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseScreen(kScreen);
    WritePicture(MixedPicture(20, 20));
    WriteSound(200);
    EXPECT_EQ(RunProgram([&] {
                if (WaitForPopupShown() != 0) WaitForPaint(0);
                c.failure ? card_->BreakPlay() : card_->FinishPlay();
              }),
              0);
    const auto calls = Journal();
    const std::size_t create = Find(calls, "ImageList_Create");
    const std::size_t load = Find(calls, "LoadImageA");
    const std::size_t close = [&] {
      for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].function == "mciSendCommandA" && calls[i].arguments[1] == MCI_CLOSE) return i;
      }
      return calls.size();
    }();
    ASSERT_LT(create, calls.size());
    ASSERT_LT(close + 5, calls.size());
    const std::uintptr_t list = calls[create].result, bitmap = calls[load].result;
    const std::uintptr_t palette = calls[close + 3].arguments[0];
    const std::uintptr_t window = calls[Find(calls, "GetDC")].arguments[0];
    const std::vector<Call> teardown(calls.begin() + close, calls.begin() + close + 6);
    const std::vector<Call> expected = {
        {"mciSendCommandA", {calls[close].arguments[0], MCI_CLOSE, 0, 0}, 0},
        {"ImageList_Remove", {list, static_cast<std::uintptr_t>(-1)}, TRUE},
        {"ImageList_Destroy", {list}, TRUE},
        {"DeleteObject", {palette}, TRUE},
        {"DeleteObject", {bitmap}, TRUE},
        {"EndDialog", {window, 0}, TRUE},
    };
    EXPECT_EQ(teardown, expected);
    EXPECT_NE(palette, 0u);
    EXPECT_EQ(UsesAfter(calls, close + 5, {list, palette, bitmap}), std::vector<Call>{});
    TearDown();
    SetUp();
  }
}

// Escape, Enter, Alt+F4, a close request and clicks end nothing: the popup stays up until
// the sound's notification.
TEST_F(ProgramTest, UserCannotEndThePopup) {
  UseScreen(kScreen);
  WritePicture(MixedPicture(30, 30));
  WriteSound(200);
  bool still_shown = false;
  std::size_t ended_early = 0;
  EXPECT_EQ(RunProgram([&] {
              const WindowId window = WaitForPopupShown();
              if (window == 0 || !WaitForPaint(0)) return card_->FinishPlay();
              const RECT r = screen_->Bounds(window);
              screen_->PressKey(VK_ESCAPE);
              screen_->PressKey(VK_RETURN);
              screen_->PressKey(VK_F4, true);
              screen_->RequestClose(window);
              screen_->Click(r.left + 1, r.top + 1);
              screen_->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
              // A paint comes only once every message before it is handled.
              const std::size_t mark = JournalSize();
              screen_->Expose(window);
              WaitForPaint(mark);
              still_shown = screen_->IsShown(window);
              ended_early = Find(Journal(), "EndDialog") < JournalSize();
              card_->FinishPlay();
            }),
            0);
  EXPECT_TRUE(still_shown);
  EXPECT_FALSE(ended_early);
}

// On a palette display the popup's palette is selected for each draw and the previous one
// put back; another application's activation realizes it as a background palette, the
// return as the foreground one. On a true-colour display no palette is selected.
TEST_F(ProgramTest, PaletteDisplay) {
  for (int bits : {8, 4, 16, 32}) {
    SCOPED_TRACE(::testing::Message() << bits << " bits per pixel");
    ScreenConfig config = kScreen;
    config.bits_per_pixel = bits;
    UseScreen(config);
    WritePicture(MixedPicture(24, 24), 8);
    WriteSound(200);
    std::size_t away = 0, back = 0;
    RunProgram([&] {
      const WindowId window = WaitForPopupShown();
      if (window == 0 || !WaitForPaint(0)) return card_->FinishPlay();
      // A paint comes only once the activation before it has been handled.
      away = JournalSize();
      screen_->ActivateOtherApplication();
      screen_->Expose(window);
      WaitForPaint(away);
      back = JournalSize();
      screen_->ReturnToApplication();
      screen_->Expose(window);
      WaitForPaint(back);
      card_->FinishPlay();
    });
    const auto calls = Journal();
    const std::size_t draw = Find(calls, "ImageList_Draw");
    ASSERT_LT(draw, calls.size());
    const std::uintptr_t dc = calls[draw].arguments[2];
    // The teardown deletes the palette right after destroying the image list.
    const std::size_t destroyed = Find(calls, "ImageList_Destroy");
    ASSERT_LT(destroyed + 1, calls.size());
    const std::uintptr_t palette = calls[destroyed + 1].arguments[0];

    if (bits > 8) {
      for (const Call& call : calls) EXPECT_NE(call.function, "SelectPalette") << call;
      TearDown();
      SetUp();
      continue;
    }
    // The draw between the popup's palette and the previous one.
    ASSERT_GE(draw, 2u);
    const Call& select = calls[draw - 1];
    EXPECT_EQ(select, (Call{"SelectPalette", {dc, palette, FALSE}, select.result}));
    EXPECT_EQ(calls[draw + 1], (Call{"SelectPalette", {dc, select.result, TRUE}, palette}));
    EXPECT_EQ(calls[draw + 2], (Call{"ReleaseDC", {calls[draw + 2].arguments[0], dc}, 1}));

    // Away: realized as a background palette; back: as the foreground one.
    const struct {
      std::size_t from;
      BOOL background;
    } realizations[] = {{away, TRUE}, {back, FALSE}};
    for (const auto& r : realizations) {
      const std::size_t realize = Find(calls, "RealizePalette", r.from);
      ASSERT_LT(realize, calls.size());
      const Call& selected = calls[realize - 1];
      EXPECT_EQ(selected.function, "SelectPalette");
      EXPECT_EQ(selected.arguments[1], palette);
      EXPECT_EQ(selected.arguments[2], static_cast<std::uintptr_t>(r.background));
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace vek::testing
