// The operating system failing under the program: read errors, a full disk, signals, short
// reads and memory running out, made by the layer's own table of system calls. Each call
// the program makes gives its documented failure (or, for a signal or a short read, its
// success), nothing is left open, and the program itself stays silent and exits 0.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alloc_failure.h"
#include "mci/testing.h"
#include "program_fixture.h"
#include "system_call_faults.h"
#include "vek_process.h"

namespace vek::testing {
namespace {

const vek::drivers::ScreenConfig kScreen{.width = 800, .height = 600, .work_area = RECT{0, 0, 800, 560}};
constexpr const char* kKey = "Software\\Torvelin\\Quillory\\Vek";

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Opens the "waveaudio" device on `path`; the command's result, and the device in *id.
MCIERROR OpenSound(const std::string& path, MCIDEVICEID* id) {
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "waveaudio";
  open.lpstrElementName = path.c_str();
  const MCIERROR result =
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
  *id = open.wDeviceID;
  return result;
}

// A picture file that cannot be read is no picture; a signal or a short read changes nothing.
TEST_F(ProgramTest, PictureUnderFaults) {
  const struct {
    const char* what;
    Fault fault;
    bool loads;
  } cases[] = {
      {"open fails with EIO", {.call = "open", .error = EIO}, false},
      {"open is denied", {.call = "open", .error = EACCES}, false},
      {"open is interrupted", {.call = "open", .error = EINTR, .times = 1}, true},
      {"fstat fails with EIO", {.call = "fstat", .error = EIO}, false},
      {"a read fails with EIO", {.call = "pread", .error = EIO}, false},
      {"a read runs out of memory", {.call = "pread", .error = ENOMEM}, false},
      {"reads are interrupted", {.call = "pread", .error = EINTR, .times = 3}, true},
      {"every read is short", {.call = "pread"}, true},
  };
  UseScreen(kScreen);
  WritePicture(MixedPicture(16, 16));
  const std::size_t descriptors = OpenDescriptors();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE picture = nullptr;
    {
      FailingCalls failing(c.fault);
      picture = LoadImageA(nullptr, picture_path_.c_str(), IMAGE_BITMAP, 0, 0,
                           LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION);
      EXPECT_GT(failing.Faults(), 0u);
    }
    EXPECT_EQ(picture != nullptr, c.loads);
    if (picture) DeleteObject(picture);
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

// Memory running out for the pixels, while the file is open, closes it all the same.
TEST_F(ProgramTest, PictureWithoutMemoryLeavesNoFileOpen) {
  if (!FailuresCanBeInjected()) GTEST_SKIP() << "operator new is not ours here";
  WritePicture(Uniform(200, 200, kRed));
  const std::size_t descriptors = OpenDescriptors();
  {
    FailingAllocations failing(FailLarger{100'000});
    EXPECT_EQ(
        LoadImageA(nullptr, picture_path_.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION),
        nullptr);
    EXPECT_GT(failing.Failures(), 0u);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// A sound file that cannot be read is MCIERR_FILE_READ; a module that cannot be loaded is
// MCIERR_CANNOT_LOAD_DRIVER.
TEST_F(ProgramTest, SoundUnderFaults) {
  const struct {
    const char* what;
    Fault fault;
    bool module;  // the device's driver is the SDL module, loaded on the open
    MCIERROR result;
  } cases[] = {
      {"open fails with EIO", {.call = "open", .error = EIO}, false, MCIERR_FILE_READ},
      {"open is denied", {.call = "open", .error = EACCES}, false, MCIERR_FILE_READ},
      {"open runs out of memory", {.call = "open", .error = ENOMEM}, false, MCIERR_FILE_READ},
      {"open is interrupted", {.call = "open", .error = EINTR, .times = 1}, false, 0},
      {"fstat fails with EIO", {.call = "fstat", .error = EIO}, false, MCIERR_FILE_READ},
      {"a header read fails with EIO", {.call = "pread", .error = EIO}, false, MCIERR_FILE_READ},
      {"reads are interrupted", {.call = "pread", .error = EINTR, .times = 3}, false, 0},
      {"every read is short", {.call = "pread"}, false, 0},
      {"the module cannot be mapped", {.call = "dlopen", .error = ENOMEM}, true, MCIERR_CANNOT_LOAD_DRIVER},
      {"the executable's folder is unknown",
       {.call = "readlink", .error = EIO, .times = 1},
       true,
       MCIERR_CANNOT_LOAD_DRIVER},
  };
  UseScreen(kScreen);
  WriteSound(100);
  const std::size_t descriptors = OpenDescriptors();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.module) UseAudioModule();
    MCIDEVICEID id = 0;
    {
      FailingCalls failing(c.fault);
      EXPECT_EQ(OpenSound(sound_path_, &id), c.result);
      EXPECT_GT(failing.Faults(), 0u);
    }
    if (c.result == 0) {
      EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
    }
    card_ = &InstallSoundCard();
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

// A sound whose frames cannot be read while it plays fails the play; a signal or a short
// read only makes the reading take more calls.
TEST_F(ProgramTest, SoundPlayUnderFaults) {
  const struct {
    const char* what;
    Fault fault;
    bool plays;
  } cases[] = {
      {"a read fails with EIO", {.call = "pread", .error = EIO}, false},
      {"reads are interrupted", {.call = "pread", .error = EINTR, .times = 3}, true},
      {"every read is short", {.call = "pread"}, true},
  };
  UseScreen(kScreen);
  const auto sound = WriteSound(100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    card_ = &InstallSoundCard();
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenSound(sound_path_, &id), 0u);
    ASSERT_EQ(mciSendCommandA(id, MCI_PLAY, 0, 0), 0u);
    {
      FailingCalls failing(c.fault);
      EXPECT_EQ(card_->Advance(100), c.plays);
      EXPECT_GT(failing.Faults(), 0u);
    }
    EXPECT_EQ(card_->Played().size(), c.plays ? sound.size() : 0u);
    EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  }
}

// The hive: the fault is armed around one of an open, a read and a write of the program's
// kind; the calls before it succeed, and a failed write leaves the old value.
TEST_F(ProgramTest, HiveUnderFaults) {
  enum Step { kOpen, kQuery, kSet };
  const struct {
    const char* what;
    Fault fault;
    Step at;
    LONG result;
  } cases[] = {
      {"stat runs out of memory", {.call = "stat", .error = ENOMEM}, kOpen, ERROR_OUTOFMEMORY},
      {"stat fails with EIO", {.call = "stat", .error = EIO}, kOpen, ERROR_REGISTRY_IO_FAILED},
      {"stat is denied", {.call = "stat", .error = EACCES}, kOpen, ERROR_ACCESS_DENIED},
      {"open fails with EIO", {.call = "open", .error = EIO}, kOpen, ERROR_REGISTRY_IO_FAILED},
      {"open is interrupted", {.call = "open", .error = EINTR, .times = 2}, kOpen, ERROR_SUCCESS},
      {"the header read fails", {.call = "pread", .error = EIO}, kOpen, ERROR_REGISTRY_IO_FAILED},
      {"every read is short", {.call = "pread"}, kOpen, ERROR_SUCCESS},
      {"a page read fails with EIO",
       {.call = "pread", .error = EIO, .skip = 1},
       kOpen,
       ERROR_REGISTRY_IO_FAILED},
      {"page reads are interrupted",
       {.call = "pread", .error = EINTR, .skip = 1, .times = 3},
       kOpen,
       ERROR_SUCCESS},
      {"a later read is interrupted", {.call = "pread", .error = EINTR, .times = 1}, kQuery, ERROR_SUCCESS},
      {"the disk is full", {.call = "pwrite", .error = ENOSPC}, kSet, ERROR_REGISTRY_IO_FAILED},
      {"writes are short", {.call = "pwrite"}, kSet, ERROR_SUCCESS},
      {"writes are interrupted", {.call = "pwrite", .error = EINTR, .times = 3}, kSet, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SetDword(kKey, "Day", 14), ERROR_SUCCESS);
    UseHive(hive_->path());  // a fresh connection, as a new run makes
    LONG result = ERROR_SUCCESS;
    auto step = [&](Step which, auto call) {
      if (result != ERROR_SUCCESS) return;
      if (which != c.at) {
        result = call();
        EXPECT_EQ(result, ERROR_SUCCESS) << "step " << which;
        return;
      }
      FailingCalls failing(c.fault);
      result = call();
      EXPECT_EQ(result, c.result);
      EXPECT_GT(failing.Faults(), 0u);
    };
    HKEY key = nullptr;
    DWORD day = 0;
    step(kOpen, [&] { return RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key); });
    step(kQuery, [&] {
      DWORD size = sizeof day;
      return RegQueryValueExA(key, "Day", nullptr, nullptr, reinterpret_cast<BYTE*>(&day), &size);
    });
    const DWORD next = 15;
    step(kSet,
         [&] { return RegSetValueExA(key, "Day", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), 4); });
    if (key) RegCloseKey(key);
    if (result == ERROR_SUCCESS) {
      EXPECT_EQ(day, 14u);
    }
    const auto stored = GetValue(kKey, "Day");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->at(0), result == ERROR_SUCCESS ? 15 : 14);
  }
}

// The whole program under a fault: whatever fails, it says nothing and exits 0; a popup
// whose reads are all short shows and plays as ever.
TEST_F(ProgramTest, ProgramUnderFaults) {
  const struct {
    const char* what;
    Fault fault;
    bool module;
    bool shows;
  } cases[] = {
      {"every read is short", {.call = "pread"}, false, true},
      {"the hive cannot be examined", {.call = "stat", .error = ENOMEM}, false, false},
      {"the hive cannot be read", {.call = "pread", .error = EIO, .skip = 1}, false, false},
      {"the day cannot be stamped: the disk is full", {.call = "pwrite", .error = ENOSPC}, false, true},
      {"the sound module cannot be loaded", {.call = "dlopen", .error = ENOMEM}, true, false},
  };
  UseScreen(kScreen);
  WritePicture(MixedPicture(16, 16));
  const auto sound = WriteSound(100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SetDword(kKey, "Day", 14), ERROR_SUCCESS);
    UseHive(hive_->path());
    if (c.module) UseAudioModule();
    card_ = c.module ? nullptr : &InstallSoundCard();
    vek::drivers::WindowId shown = 0;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
      FailingCalls failing(c.fault);
      EXPECT_EQ(RunProgram([&] {
                  if (!c.shows) return;
                  shown = WaitForPopupShown();
                  card_->FinishPlay();
                }),
                0);
      EXPECT_GT(failing.Faults(), 0u);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shown != 0, c.shows);
    if (c.shows) {
      EXPECT_EQ(card_->Played(), sound);
    }
    if (c.module) card_ = &InstallSoundCard();
  }
}

// vek-reg, the real binary, whose writes fail: the file-size limit of its process, with
// SIGXFSZ ignored, makes every write that would grow a file past it fail (EFBIG), as a
// full disk does. The command ends with a clear error and the hive keeps what it held.
TEST(VekRegUnderFaults, AFailedWriteIsAClearErrorAndChangesNothing) {
  VekFolder folder("VekRegUnderFaults");
  ASSERT_EQ(
      folder.Import("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Faults]\r\n\"Day\"=dword:0000000e\r\n")
          .exit_code,
      0);
  const std::string before = folder.Export();
  ASSERT_NE(before, "");
  // 20,000 bytes of data: five more pages than the hive holds, the limit a page above it.
  std::string hex;
  for (int i = 0; i < 20'000; ++i) hex += i ? ",5a" : "5a";
  const std::filesystem::path reg = folder.path() / "big.reg";
  std::ofstream(reg, std::ios::binary)
      << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Faults]\r\n\"Big\"=hex:" << hex << "\r\n";
  const std::string limit_kib = std::to_string(std::filesystem::file_size(folder.hive()) / 1024 + 4);
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"add",
       {"add", "HKCU\\Software\\Faults", "/v", "Big", "/t", "REG_BINARY", "/d", std::string(40'000, '5'),
        "/f"}},
      {"import", {"import", reg.string()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {"bash", "-c",
                                     "trap '' XFSZ; ulimit -f " + limit_kib + "; exec \"$0\" \"$@\"",
                                     (BuildDir() / "vek-reg").string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Outcome run = folder.Run(argv);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("ERROR: The registry could not be read or written", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(folder.hive().string()), std::string::npos) << "names the hive: " << run.err;
    EXPECT_EQ(folder.Export(), before);
  }
}

}  // namespace
}  // namespace vek::testing
