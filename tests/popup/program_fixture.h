// program_fixture.h: the whole program on the virtual screen and sound card: a hive that
// lets today's popup through, a picture and a sound of the test's making, WinMain run on
// the test's thread while a second thread plays the user and the sound card, and, at the
// end, every handle of every kind given back.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/memory/screen.h"
#include "drivers/memory/sound.h"
#include "gdi/bmp_builder.h"
#include "registry/testing.h"

namespace vek::testing {

// A picture of `width` × `height` 24-bit pixels given as 0x00RRGGBB, rows from the top.
struct PictureSpec {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Colours of the test pictures.
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kRed = 0xC00000;
inline constexpr std::uint32_t kNavy = 0x000080;
inline constexpr std::uint32_t kNearWhite = 0xFFFFFE;

// A width × height picture: a navy frame, a white disc-free middle band, red elsewhere and
// a near-white pixel that must still be drawn.
PictureSpec MixedPicture(int width, int height);
PictureSpec Uniform(int width, int height, std::uint32_t rgb);

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the screen (before anything else is made) and a present sound card.
  void UseScreen(const vek::drivers::ScreenConfig& config);
  // Writes the picture as an 8-bit palettized file (colours ≤ 256) or a 24-bit one.
  void WritePicture(const PictureSpec& picture, int bits = 24);
  // Writes a sound of `frames` 8-bit mono frames; returns the bytes that must be played.
  std::vector<std::uint8_t> WriteSound(int frames);
  // Points today's entry at a picture and a sound path (either may name no file).
  void SetPaths(const std::string& picture, const std::string& sound);

  // Runs WinMain; `user` runs meanwhile on a second thread. Returns WinMain's result.
  int RunProgram(const std::function<void()>& user);

  // For the user thread: waits until the popup is on the screen; its display window or 0.
  vek::drivers::WindowId WaitForPopupShown();
  // For the user thread: waits until the popup has painted (a draw, then its release).
  bool WaitForPaint(std::size_t from);

  vek::drivers::MemoryScreen* screen_ = nullptr;
  SoundCard* card_ = nullptr;
  std::unique_ptr<TempHive> hive_;
  std::string picture_path_;  // in the hive's folder
  std::string sound_path_;    // in the hive's folder
};

}  // namespace vek::testing
