// fixture.h: a temporary hive for each test, the program's settings laid out in it, the
// test clock, and the program's variables back at their zero start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <windows.h>

namespace vek::testing {

// Key paths below HKEY_CURRENT_USER.
inline constexpr const char* kProduct = "Software\\Torvelin\\Quillory";
inline constexpr const char* kProgram = "Software\\Torvelin\\Quillory\\Vek";
inline constexpr const char* kLastDate = "Software\\Torvelin\\Quillory\\Vek\\LastDate";
std::string EntryKey(std::string_view name);  // kProgram + "\\" + name

struct Stored {
  DWORD type = REG_NONE;  // the value's type
  std::string bytes;      // its data as stored
  bool operator==(const Stored&) const = default;
};
Stored Dword(DWORD value);
Stored Text(std::string_view text);  // REG_SZ with its NUL

// A UTC instant as a count, from calendar fields.
std::uint64_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
inline constexpr std::uint64_t kHour = 36'000'000'000;
inline constexpr std::uint64_t kDay = 24 * kHour;

// Each test gets a fresh, empty hive in a folder of its own, a clock set to `now`, and the
// program's variables at zero.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // A fresh hive and zero variables again, for the next case of a table.
  void Reset() {
    TearDown();
    SetUp();
  }
  void SetNow(std::uint64_t count);
  void CreateKey(const std::string& key);
  void Set(const std::string& key, const char* name, const Stored& value);
  void SetDword(const std::string& key, const char* name, DWORD value) { Set(key, name, Dword(value)); }
  // The value as stored, or nothing when it or its key is missing.
  std::optional<Stored> Get(const std::string& key, const char* name);
  bool KeyExists(const std::string& key);
  void SetStartDate(std::uint64_t count);
  // An entry whose Picture and Sound name it: "picture N", "sound N".
  void AddEntry(std::string_view name);
  // The hive file may no longer be written.
  void MakeHiveReadOnly();
  static void ResetProgramVariables();

  std::filesystem::path folder_;  // removed after the test
  std::filesystem::path hive_;    // the hive file inside it
};

}  // namespace vek::testing
