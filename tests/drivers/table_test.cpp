// The module boundary: a module written in C, built by the C compiler, is driven through the
// layer's side of its table, and a table of another version is used or refused by its
// version and size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "c_modules.h"
#include "drivers/audio.h"
#include "drivers/display.h"

namespace vek::testing {
namespace {

using vek::drivers::DisplayEvents;
using vek::drivers::WindowId;

struct Recorder final : DisplayEvents {
  std::vector<std::string> seen;
  void Exposed(WindowId window) override { seen.push_back("exposed " + std::to_string(window)); }
  void Activated(WindowId window, bool active) override {
    seen.push_back("activated " + std::to_string(window) + (active ? " on" : " off"));
  }
  void CloseRequested(WindowId window) override { seen.push_back("close " + std::to_string(window)); }
  void KeyPressed(WindowId window, UINT key, bool alt) override {
    seen.push_back("key " + std::to_string(window) + " " + std::to_string(key) + (alt ? " alt" : ""));
  }
  void ConnectionLost() override { seen.push_back("lost"); }
};

TEST(ModuleTable, ACModuleIsDrivenThroughItsTable) {
  c_display = {};
  {
    auto display =
        vek::drivers::ImportDisplay(c_display_open(VEK_DISPLAY_TABLE_VERSION, sizeof(vek_display_table)));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->ScreenSize().cx, 640);
    EXPECT_EQ(display->ScreenSize().cy, 480);
    const WindowId window = display->CreateWindow({.bounds = RECT{0, 0, 3, 2}});
    EXPECT_EQ(window, 7u);

    vek::drivers::Surface surface;
    surface.Resize(3, 2);
    surface.pixels[5] = 0x123456;
    surface.MarkDrawn(0);
    surface.MarkDrawn(5);
    display->Present(window, surface.View());
    EXPECT_EQ(c_display.presented_to, 7u);
    EXPECT_EQ(c_display.width, 3);
    EXPECT_EQ(c_display.height, 2);
    EXPECT_EQ(c_display.corner, 0x123456u);
    EXPECT_EQ(c_display.first_drawn, 0b100001u);

    const std::vector<PALETTEENTRY> palette = {{1, 2, 3, 0}, {200, 0, 0, 0}};
    display->SetPalette(palette);
    EXPECT_EQ(c_display.palette_count, 2u);
    EXPECT_EQ(c_display.palette_red, 200);

    Recorder events;
    display->Dispatch(events);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"exposed 7", "key 7 27 alt", "lost"}));
    EXPECT_EQ(c_display.closes, 0);
  }
  EXPECT_EQ(c_display.closes, 1);
}

// A later module appends to its table, so a larger size and version are taken; an earlier
// version or a table shorter than the layer's is refused. Either way the table is closed
// exactly once, by the module's own close.
TEST(ModuleTable, TablesAreTakenByVersionAndSize) {
  const struct {
    std::uint32_t version;
    int size_change;  // bytes more or fewer than the layer's table
    bool taken;
  } cases[] = {
      {1, 0, true},
      {2, 16, true},
      {0, 0, false},
      {1, -8, false},
  };
  struct : vek::drivers::AudioEvents {
    void PlayEnded() override {}
    void PlayFailed() override {}
  } no_events;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version << ", size " << c.size_change);
    c_display = {};
    c_audio_closes = 0;
    {
      auto display = vek::drivers::ImportDisplay(c_display_open(
          c.version,
          static_cast<std::uint32_t>(static_cast<int>(sizeof(vek_display_table)) + c.size_change)));
      auto audio = vek::drivers::ImportAudio(c_audio_open(
          c.version, static_cast<std::uint32_t>(static_cast<int>(sizeof(vek_audio_table)) + c.size_change)));
      EXPECT_EQ(display != nullptr, c.taken);
      EXPECT_EQ(audio != nullptr, c.taken);
      EXPECT_EQ(c_display.closes, c.taken ? 0 : 1);
      EXPECT_EQ(c_audio_closes, c.taken ? 0 : 1);
      if (audio) {
        EXPECT_EQ(audio->Open({}, no_events), nullptr);  // the module has no device
      }
    }
    EXPECT_EQ(c_display.closes, 1);
    EXPECT_EQ(c_audio_closes, 1);
  }
}

}  // namespace
}  // namespace vek::testing
