// fixture.cpp: the hive, clock and variables of each program test.
#include "fixture.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "kernel/testing.h"
#include "registry/testing.h"
#include "run/settings.h"

namespace vek::testing {

namespace fs = std::filesystem;

// Builds stored values and times for the tests and gives each test its own registry file and
// zeroed program variables. SetUp points the registry at a new file, the helpers then write keys
// and values into it, and TearDown checks for open handles before deleting the folder. Hive, clock
// and program variables are shared by the whole process, so each test has to put them back.
std::string EntryKey(std::string_view name) { return std::string(kProgram) + "\\" + std::string(name); }

Stored Dword(DWORD value) {
  // Copies the number in memory order, so on a little-endian machine 0x101 is stored as the bytes
  // 01 01 00 00.
  return Stored{REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

Stored Text(std::string_view text) { return Stored{REG_SZ, std::string(text) + '\0'}; }

std::uint64_t At(int year, int month, int day, int hour, int minute, int second) {
  const SYSTEMTIME fields{static_cast<WORD>(year),
                          static_cast<WORD>(month),
                          0,
                          static_cast<WORD>(day),
                          static_cast<WORD>(hour),
                          static_cast<WORD>(minute),
                          static_cast<WORD>(second),
                          0};
  FILETIME count{};
  EXPECT_TRUE(SystemTimeToFileTime(&fields, &count));
  // The high half is widened before the shift; shifting a 32-bit DWORD by 32 would be undefined.
  return (std::uint64_t{count.dwHighDateTime} << 32) | count.dwLowDateTime;
}

void ProgramTest::SetUp() {
  static int serial = 0;
  folder_ =
      fs::temp_directory_path() / ("vek-run-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
  // Process ids are reused, so a folder of the same name may remain from an earlier run that never
  // reached TearDown.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  hive_ = folder_ / "registry.sqlite3";
  UseHive(hive_.string());
  UseRealClock();
  ResetProgramVariables();
}

void ProgramTest::TearDown() {
  EXPECT_EQ(LiveKeys(), 0u) << "a key was left open";
  UseRealClock();
  fs::remove_all(folder_);
}

void ProgramTest::ResetProgramVariables() {
  std::memset(PicturePath, 0, sizeof PicturePath);
  std::memset(SoundPath, 0, sizeof SoundPath);
  // A failed read can leave its variable untouched, so an old value would pass for one just read.
  DayCount = 0;
  StartDate = FILETIME{};
}

void ProgramTest::SetNow(std::uint64_t count) { SetClock(count); }

void ProgramTest::CreateKey(const std::string& key) { ASSERT_EQ(MakeKey(key), ERROR_SUCCESS) << key; }

void ProgramTest::Set(const std::string& key, const char* name, const Stored& value) {
  const auto* data = reinterpret_cast<const BYTE*>(value.bytes.data());
  // ASSERT_EQ leaves only this helper on failure; the calling test carries on.
  ASSERT_EQ(SetValue(key, name, value.type, {data, value.bytes.size()}), ERROR_SUCCESS) << key << " " << name;
}

std::optional<Stored> ProgramTest::Get(const std::string& key, const char* name) {
  Stored value;
  const std::optional<std::vector<BYTE>> data = GetValue(key, name, &value.type);
  if (!data) return std::nullopt;
  value.bytes.assign(data->begin(), data->end());
  return value;
}

bool ProgramTest::KeyExists(const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
    return false;
  // Without this close the probe itself would trip the LiveKeys check in TearDown.
  RegCloseKey(handle);
  return true;
}

void ProgramTest::SetStartDate(std::uint64_t count) {
  // The cast keeps the low 32 bits: 0x01DA000089ABCDEF gives Low 0x89ABCDEF and High 0x01DA0000.
  SetDword(kLastDate, "Low", static_cast<DWORD>(count));
  SetDword(kLastDate, "High", static_cast<DWORD>(count >> 32));
}

void ProgramTest::AddEntry(std::string_view name) {
  const std::string key = EntryKey(name);
  Set(key, "Picture", Text("picture " + std::string(name)));
  Set(key, "Sound", Text("sound " + std::string(name)));
}

void ProgramTest::MakeHiveReadOnly() {
  fs::permissions(hive_, fs::perms::owner_read | fs::perms::group_read);
  UseHive(hive_.string());  // connect again, as a new run would
}

}  // namespace vek::testing
