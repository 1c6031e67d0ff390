// testing.cpp: the registry's test hooks: the journal, the test's hive and the set-up
// helpers (which go through the Reg* functions with the journal paused).
#include "registry/testing.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "registry/hive.h"
#include "registry/journal.h"

namespace vek::registry {
namespace {

bool journalOn = false;                     // recording
std::vector<testing::RegistryCall> journal;  // the calls recorded

// Pauses the journal while a helper runs.
class Paused {
 public:
  Paused() : was_(journalOn) { journalOn = false; }
  ~Paused() { journalOn = was_; }

 private:
  bool was_;  // the state to restore
};

}  // namespace

bool JournalOn() { return journalOn; }

void Record(const char* function, const std::string& key, std::string_view name, DWORD access,
            LSTATUS result) {
  journal.push_back({function, key, std::string(name), access, result});
}

}  // namespace vek::registry

namespace vek::testing {

using registry::Paused;

std::ostream& operator<<(std::ostream& out, const RegistryCall& call) {
  return out << '{' << call.function << ", \"" << call.key << "\", \"" << call.name
             << "\", 0x" << std::hex << call.access << std::dec << ", " << call.result << '}';
}

void StartRegistryJournal() {
  registry::journal.clear();
  registry::journalOn = true;
}

std::vector<RegistryCall> StopRegistryJournal() {
  registry::journalOn = false;
  return std::move(registry::journal);
}

void UseHive(const std::string& path) { registry::Hive::Get().UsePath(path); }
void UseDefaultHive() { registry::Hive::Get().UsePath(std::nullopt); }

TempHive::TempHive() {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "vek-hive-XXXXXX";
  std::string pattern = base.string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  path_ = folder_ + "/registry.sqlite3";
  UseHive(path_);
}

TempHive::~TempHive() {
  UseDefaultHive();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

LONG SetValue(const std::string& key, const std::string& name, DWORD type,
              std::span<const BYTE> data) {
  Paused paused;
  HKEY handle = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &handle, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(handle, name.c_str(), 0, type, data.data(),
                      static_cast<DWORD>(data.size()));
  RegCloseKey(handle);
  return rc;
}

LONG SetDword(const std::string& key, const std::string& name, DWORD value) {
  const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  return SetValue(key, name, REG_DWORD, bytes);
}

LONG SetString(const std::string& key, const std::string& name, const std::string& text) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return SetValue(key, name, REG_SZ, {bytes, text.size() + 1});
}

LONG MakeKey(const std::string& key) {
  Paused paused;
  HKEY handle = nullptr;
  const LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                                  KEY_QUERY_VALUE, nullptr, &handle, nullptr);
  if (rc == ERROR_SUCCESS) RegCloseKey(handle);
  return rc;
}

std::optional<std::vector<BYTE>> GetValue(const std::string& key, const std::string& name,
                                          DWORD* type) {
  Paused paused;
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::vector<BYTE>> result;
  DWORD size = 0;
  if (RegQueryValueExA(handle, name.c_str(), nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<BYTE> data(size);
    if (RegQueryValueExA(handle, name.c_str(), nullptr, type, data.data(), &size) ==
        ERROR_SUCCESS) {
      data.resize(size);
      result = std::move(data);
    }
  }
  RegCloseKey(handle);
  return result;
}

}  // namespace vek::testing
