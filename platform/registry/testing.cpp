// testing.cpp: the registry's test hooks: the journal, the test's hive and the set-up
// helpers (which go through the Reg* functions with the journal paused).
#include "registry/testing.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "registry/hive.h"
#include "registry/journal.h"

namespace vek::registry {
namespace {

bool journal_on = false;                     // recording
std::vector<testing::RegistryCall> journal;  // the calls recorded

// SQLite's allocator, wrapped once a test first watches it.
sqlite3_mem_methods sqlite_memory{};           // SQLite's own allocator
std::atomic<bool> watching = false;            // a SqliteAllocations lives
std::atomic<std::uint64_t> until_failure = 0;  // allocations left before they fail; 0: none fail
std::atomic<std::size_t> largest = 0;          // the largest allocation asked for

// Whether the allocation of `bytes` that is asked for now may go ahead.
bool Allow(int bytes) {
  // The wrappers stay installed after the last SqliteAllocations is gone, so with nothing
  // watching, each request must pass straight through.
  if (!watching) return true;
  const auto size = static_cast<std::size_t>(bytes < 0 ? 0 : bytes);
  // A failed exchange reloads `seen`, so the loop ends once `size` is stored or a value at least
  // as large is there. With 100 stored, a request for 64 skips the loop and one for 4096 replaces
  // it. This runs before the countdown, so a refused request counts towards the largest too.
  for (std::size_t seen = largest; size > seen && !largest.compare_exchange_weak(seen, size);) {
  }
  // Started at 3, the count goes to 2 and then 1 as two requests pass; the third finds 1 and
  // fails. The 1 is left in place, so later requests fail as well instead of reaching 0, which
  // means no limit.
  std::uint64_t left = until_failure;
  if (left == 0) return true;
  if (left == 1) return false;
  until_failure = left - 1;
  return true;
}

void* WatchedMalloc(int bytes) { return Allow(bytes) ? sqlite_memory.xMalloc(bytes) : nullptr; }
// A refusal leaves `old` untouched and still owned by SQLite, as a failed realloc must.
void* WatchedRealloc(void* old, int bytes) {
  return Allow(bytes) ? sqlite_memory.xRealloc(old, bytes) : nullptr;
}

void WatchSqliteMemory() {
  static const bool installed = [] {
    registry::Hive& hive = registry::Hive::Get();
    // Setting the path it already has makes the hive drop its connection, which has to be closed
    // before SQLite can be shut down.
    hive.UsePath(hive.Path());
    sqlite3_initialize();  // sets SQLite's own allocator up, to be asked for below
    // SQLite accepts a new allocator only while it is not initialized.
    sqlite3_shutdown();
    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &sqlite_memory);
    // Only the two allocating entries change; freeing and sizing stay with the allocator that made
    // the blocks. SQLite copies the table, so a local one will do.
    sqlite3_mem_methods watched = sqlite_memory;
    watched.xMalloc = WatchedMalloc;
    watched.xRealloc = WatchedRealloc;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &watched) == SQLITE_OK && sqlite3_initialize() == SQLITE_OK;
  }();
  // The outcome is kept in a static, so after one failure later calls throw too.
  if (!installed) throw std::runtime_error("SQLite's allocator cannot be watched");
}

// Pauses the journal while a helper runs.
class Paused {
 public:
  // The old state is saved before it is cleared, so nested pauses restore correctly: the inner one
  // puts back false, the outer one the original.
  Paused() : was_(journal_on) { journal_on = false; }
  ~Paused() { journal_on = was_; }

 private:
  bool was_;  // the state to restore
};

}  // namespace

bool JournalOn() { return journal_on; }

void Record(const char* function, const std::string& key, std::string_view name, DWORD access,
            LSTATUS result) {
  journal.push_back({function, key, std::string(name), access, result});
}

}  // namespace vek::registry

namespace vek::testing {

using registry::Paused;

std::ostream& operator<<(std::ostream& out, const RegistryCall& call) {
  // Only the access rights print in hexadecimal; std::dec puts the stream back before the result.
  return out << '{' << call.function << ", \"" << call.key << "\", \"" << call.name << "\", 0x" << std::hex
             << call.access << std::dec << ", " << call.result << '}';
}

void StartRegistryJournal() {
  registry::journal.clear();
  registry::journal_on = true;
}

std::vector<RegistryCall> StopRegistryJournal() {
  registry::journal_on = false;
  // The moved-from vector is cleared by the next StartRegistryJournal().
  return std::move(registry::journal);
}

SqliteAllocations::SqliteAllocations(std::uint64_t fail_from) {
  // Installing initializes SQLite, so it comes before the counters are set and watching begins;
  // its own allocations use up none of `fail_from`.
  registry::WatchSqliteMemory();
  registry::largest = 0;
  registry::until_failure = fail_from;
  registry::watching = true;
}

SqliteAllocations::~SqliteAllocations() {
  registry::watching = false;
  registry::until_failure = 0;
}

std::size_t SqliteAllocations::Largest() const { return registry::largest; }

void UseHive(const std::string& path) { registry::Hive::Get().UsePath(path); }
void UseDefaultHive() { registry::Hive::Get().UsePath(std::nullopt); }

TempHive::TempHive() {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "vek-hive-XXXXXX";
  std::string pattern = base.string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable copy.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  path_ = folder_ + "/registry.sqlite3";
  // A test's hive outlives no crash that matters: its commits are not synced.
  registry::Hive::Get().UsePath(path_, false);
}

TempHive::~TempHive() {
  // The registry leaves the hive file before its folder is removed.
  UseDefaultHive();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

LONG SetValue(const std::string& key, const std::string& name, DWORD type, std::span<const BYTE> data) {
  Paused paused;
  HKEY handle = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                            nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(handle, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(handle);
  return rc;
}

LONG SetDword(const std::string& key, const std::string& name, DWORD value) {
  // REG_DWORD is stored lowest byte first: 0x12345678 becomes 78 56 34 12.
  const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  return SetValue(key, name, REG_DWORD, bytes);
}

LONG SetString(const std::string& key, const std::string& name, const std::string& text) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  // The extra byte is the NUL that c_str() guarantees, so "ab" stores three bytes.
  return SetValue(key, name, REG_SZ, {bytes, text.size() + 1});
}

LONG MakeKey(const std::string& key) {
  Paused paused;
  HKEY handle = nullptr;
  const LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE, nullptr,
                                  &handle, nullptr);
  if (rc == ERROR_SUCCESS) RegCloseKey(handle);
  return rc;
}

std::optional<std::vector<BYTE>> GetValue(const std::string& key, const std::string& name, DWORD* type) {
  Paused paused;
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::vector<BYTE>> result;
  DWORD size = 0;
  // The first query passes no buffer and only learns the size; the second fetches the bytes.
  if (RegQueryValueExA(handle, name.c_str(), nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<BYTE> data(size);
    if (RegQueryValueExA(handle, name.c_str(), nullptr, type, data.data(), &size) == ERROR_SUCCESS) {
      // The second query sets `size` to what it really wrote, and the vector is cut to that.
      data.resize(size);
      result = std::move(data);
    }
  }
  RegCloseKey(handle);
  return result;
}

}  // namespace vek::testing
