// program_fixture.cpp: the set-up, files and run of program_fixture.h.
#include "program_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "comctl/testing.h"
#include "gdi/testing.h"
#include "journal.h"
#include "kernel/testing.h"
#include "mci/testing.h"
#include "popup/popup_dialog.h"
#include "run/settings.h"
#include "user/testing.h"

namespace vek::testing {
namespace {

// Gives WinMain a controlled world to run in and checks what it leaves behind. SetUp snapshots the
// live handle counts, makes a fresh hive and fills in the registry values; the writers then put a
// picture and a sound at the paths those values name. UseScreen has to come before RunProgram,
// because the waiting methods read the screen through screen_. TearDown takes a second snapshot
// and compares it with the first. Tests that loop over cases call TearDown and SetUp themselves
// between rounds, so both must work repeatedly on one fixture object.
constexpr const char* kProduct = "Software\\Torvelin\\Quillory";
constexpr const char* kProgram = "Software\\Torvelin\\Quillory\\Vek";

// Returns the instant as one 64-bit number of 100-nanosecond units, so that times can be
// subtracted directly.
std::uint64_t Count(WORD year, WORD month, WORD day, WORD hour) {
  SYSTEMTIME fields{};
  fields.wYear = year;
  fields.wMonth = month;
  fields.wDay = day;
  fields.wHour = hour;
  FILETIME instant{};
  SystemTimeToFileTime(&fields, &instant);
  return std::uint64_t{instant.dwHighDateTime} << 32 | instant.dwLowDateTime;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// RGBQUAD stores blue first, so the low byte goes first: 0xC00000 becomes {0, 0, 0xC0, 0}.
RGBQUAD Quad(std::uint32_t rgb) {
  return {static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

// What every test must have given back, counted at the start and compared at the end.
struct Counts {
  // The initializers do the counting, so merely constructing a Counts takes a snapshot.
  std::size_t image_lists = LiveImageLists();
  std::size_t bitmaps = LiveBitmaps();
  std::size_t palettes = LivePalettes();
  std::size_t dcs = LiveDCs();
  std::size_t windows = LiveWindows();
  std::size_t sound_devices = OpenSoundDevices();
  std::size_t keys = LiveKeys();
  std::size_t dcs_holding = DCsReleasedHoldingObjects();
};
Counts start_counts;

}  // namespace

PictureSpec MixedPicture(int width, int height) {
  PictureSpec p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t& px = p.pixels[static_cast<std::size_t>(y) * width + x];
      // For 40 × 30, inside the frame, rows 1 to 14 are red up to column 19 and white from column
      // 20; rows 15 to 28 are white in every third column.
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
        px = kNavy;
      else if (y < height / 2)
        px = x < width / 2 ? kRed : kWhite;
      else
        px = x % 3 == 0 ? kWhite : kRed;
    }
  }
  // Set after the loop so that it overwrites the pattern: for 40 × 30 it is index 15 * 40 + 20 =
  // 620.
  p.pixels[static_cast<std::size_t>(height / 2) * width + width / 2] = kNearWhite;
  return p;
}

PictureSpec Uniform(int width, int height, std::uint32_t rgb) {
  return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, rgb)};
}

void ProgramTest::SetUp() {
  // Taken before the hive exists, so handles left live by the set-up itself would show up too.
  start_counts = Counts{};
  hive_ = std::make_unique<TempHive>();
  picture_path_ = hive_->folder() + "/picture.bmp";
  sound_path_ = hive_->folder() + "/sound.wav";
  // These globals outlast a run, since WinMain is called repeatedly in one process; clearing them
  // keeps one run's values out of the next.
  std::memset(PicturePath, 0, sizeof(PicturePath));
  std::memset(SoundPath, 0, sizeof(SoundPath));
  DayCount = 0;
  StartDate = FILETIME{};
  ClearJournal();

  // Today is 15 March 2026 at noon; the entries began three and a half days ago, and the
  // day stamp is from another day.
  const std::uint64_t now = Count(2026, 3, 15, 12);
  // 36,000,000,000 units are one hour, so 84 of them lead back to midnight at the start of 12
  // March.
  const std::uint64_t start = now - 84 * std::uint64_t{36'000'000'000};
  SetClock(now);
  SetDword(kProduct, "State", 1);
  SetDword(kProgram, "Day", 14);
  SetDword(kProgram, "NoDays", 7);
  SetDword(std::string(kProgram) + "\\LastDate", "Low", static_cast<DWORD>(start));
  SetDword(std::string(kProgram) + "\\LastDate", "High", static_cast<DWORD>(start >> 32));
  SetPaths(picture_path_, sound_path_);
}

void ProgramTest::TearDown() {
  // Nothing the popup made outlives it, and its handles are forgotten.
  const Counts end;
  // EXPECT rather than ASSERT, so that a mismatch does not skip the resets below.
  EXPECT_EQ(end.image_lists, start_counts.image_lists);
  EXPECT_EQ(end.bitmaps, start_counts.bitmaps);
  EXPECT_EQ(end.palettes, start_counts.palettes);
  EXPECT_EQ(end.dcs, start_counts.dcs);
  EXPECT_EQ(end.windows, start_counts.windows);
  EXPECT_EQ(end.sound_devices, start_counts.sound_devices);
  EXPECT_EQ(end.keys, start_counts.keys);
  EXPECT_EQ(end.dcs_holding, start_counts.dcs_holding);
  EXPECT_EQ(PopupBitmap, nullptr);
  EXPECT_EQ(PopupPalette, nullptr);
  EXPECT_EQ(PopupImageList, nullptr);
  ResetWindows();
  ResetSystemPalette();
  UseRealClock();
  // Without this, SetUp's assignment would destroy the old hive only after making the new one.
  hive_.reset();
}

void ProgramTest::UseScreen(const vek::drivers::ScreenConfig& config) {
  screen_ = &InstallMemoryScreen(config);
  card_ = &InstallSoundCard();
}

void ProgramTest::WritePicture(const PictureSpec& picture, int bits) {
  BmpSpec layout;
  layout.bits = bits;
  layout.width = picture.width;
  layout.height = picture.height;
  std::map<std::uint32_t, int> index;
  for (std::uint32_t rgb : picture.pixels) {
    // Each new colour takes the next free table slot: in a MixedPicture navy comes first and gets
    // 0, then red gets 1. The emplace fails for a colour already seen, which keeps its slot.
    if (index.emplace(rgb, static_cast<int>(index.size())).second) layout.colors.push_back(Quad(rgb));
    layout.indexes.push_back(index[rgb]);
  }
  WriteFile(picture_path_, BuildBmp(layout));
}

std::vector<std::uint8_t> ProgramTest::WriteSound(int frames) {
  std::vector<std::uint8_t> samples;
  // A ramp from 128, the silent level of 8-bit sound, up to 188, repeating every 16 frames.
  for (int i = 0; i < frames; ++i) samples.push_back(static_cast<std::uint8_t>(128 + (i % 16) * 4));
  std::vector<std::uint8_t> file;
  // Writes the low byte first, as RIFF requires: 8000 in four bytes is 40 1F 00 00 in hex.
  auto put = [&](std::uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) file.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
  };
  auto tag = [&](const char* t) { file.insert(file.end(), t, t + 4); };
  tag("RIFF");
  // The 36 covers "WAVE" (4), the format chunk (8 + 16) and the data chunk's header (8); 400
  // frames give 436.
  put(36 + static_cast<std::uint32_t>(samples.size()), 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);     // PCM
  put(1, 2);     // mono
  put(8000, 4);  // frames a second
  put(8000, 4);  // bytes a second
  put(1, 2);     // bytes a frame
  put(8, 2);     // bits a sample
  tag("data");
  put(static_cast<std::uint32_t>(samples.size()), 4);
  file.insert(file.end(), samples.begin(), samples.end());
  WriteFile(sound_path_, file);
  return samples;
}

void ProgramTest::SetPaths(const std::string& picture, const std::string& sound) {
  // Every entry the selection could choose names the same files.
  for (int entry = -1; entry <= 7; ++entry) {
    const std::string key = std::string(kProgram) + "\\" + std::to_string(entry);
    SetString(key, "Picture", picture);
    SetString(key, "Sound", sound);
  }
}

int ProgramTest::RunProgram(const std::function<void()>& user) {
  // Starts before WinMain, so `user` has to wait for the popup before acting on it. Once the popup
  // is up, `user` must also make the sound end or fail, or WinMain does not return.
  std::thread other(user);
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT);
  // Joining first lets the test read variables that `user` wrote through references.
  other.join();
  return result;
}

vek::drivers::WindowId ProgramTest::WaitForPopupShown() {
  // Gives up after at least 20 seconds of sleeping, so a popup that never shows yields 0 instead
  // of a hang.
  for (int i = 0; i < 20000; ++i) {
    const auto shown = screen_->ShownWindows();
    if (!shown.empty()) return shown.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

bool ProgramTest::WaitForPaint(std::size_t from) {
  return WaitForJournal([from](const std::vector<Call>& calls) {
    bool drawn = false;
    for (std::size_t i = from; i < calls.size(); ++i) {
      // Stays set once a draw is seen, so a ReleaseDC before the first draw does not count:
      // release, draw, release is satisfied only by the last call.
      if (calls[i].function == "ImageList_Draw") drawn = true;
      if (drawn && calls[i].function == "ReleaseDC") return true;
    }
    return false;
  });
}

}  // namespace vek::testing
