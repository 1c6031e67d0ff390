// Tests of the Reg* functions over a temporary hive: what a query hands back, handles,
// names without regard to case, read-only and missing hives, files that are not hives, the
// limits of names, transactions, waiting for a busy hive, memory running out, and the
// journal.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <fstream>
#include <thread>

#include "old_hive.h"
#include "alloc_failure.h"
#include "system_call_faults.h"
#include "registry/testing.h"
#include "registry/transaction.h"

using namespace vek::testing;

namespace {

std::vector<BYTE> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

HKEY Open(const char* path, REGSAM access, LONG* rc = nullptr) {
  HKEY key = nullptr;
  const LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, &key);
  if (rc) *rc = result;
  return result == ERROR_SUCCESS ? key : nullptr;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `sql` on the SQLite file at `path` through a connection of the test's own.
int RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open(path.c_str(), &db);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

class RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(LiveKeys(), 0u) << "a key was left open"; }
  TempHive hive_;
};

// A query copies exactly the stored bytes when they fit, and otherwise reports
// ERROR_MORE_DATA with the needed size and leaves every byte of the buffer as it was.
TEST_F(RegistryTest, QueryCopiesStoredBytesOrLeavesTheBufferUntouched) {
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> stored;
    DWORD buffer;
    LONG result;
  };
  const std::vector<BYTE> path259(260, 'p'), path260(261, 'p');
  const Case cases[] = {
      {"dword", REG_DWORD, {1, 0, 0, 0}, 4, ERROR_SUCCESS},
      {"string one", REG_SZ, Bytes(std::string("1", 2)), 4, ERROR_SUCCESS},
      {"one byte", REG_BINARY, {7}, 4, ERROR_SUCCESS},
      {"empty", REG_SZ, {}, 4, ERROR_SUCCESS},
      {"eight bytes", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}, 4, ERROR_MORE_DATA},
      {"zeros inside", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}, 8, ERROR_SUCCESS},
      {"260 bytes", REG_SZ, path259, 260, ERROR_SUCCESS},
      {"261 bytes", REG_SZ, path260, 260, ERROR_MORE_DATA},
      {"odd type", 0x12345, {9, 9}, 4, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetValue("K", c.name, c.type, c.stored), ERROR_SUCCESS) << c.name;
  }
  HKEY key = Open("K", KEY_QUERY_VALUE);
  ASSERT_NE(key, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> buffer(c.buffer + 8, 0xAA);
    DWORD type = 0xDEAD, size = c.buffer;
    EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, buffer.data(), &size), c.result);
    EXPECT_EQ(size, c.stored.size());
    EXPECT_EQ(type, c.type);
    std::vector<BYTE> expected(c.buffer + 8, 0xAA);
    if (c.result == ERROR_SUCCESS) std::copy(c.stored.begin(), c.stored.end(), expected.begin());
    EXPECT_EQ(buffer, expected);

    // No type and no buffer: the size alone.
    size = 0;
    EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.stored.size());
  }
  DWORD size = 4;
  BYTE buffer[4];
  EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(key, "dword", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

// A closed, made-up or null handle fails with ERROR_INVALID_HANDLE and touches nothing;
// the other predefined roots have no hive.
TEST_F(RegistryTest, StaleAndBogusHandlesFail) {
  ASSERT_EQ(SetDword("K", "v", 1), ERROR_SUCCESS);
  HKEY closed = Open("K", KEY_ALL_ACCESS);
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  const HKEY handles[] = {closed, reinterpret_cast<HKEY>(0x1234), nullptr,
                          reinterpret_cast<HKEY>(~std::uintptr_t{0})};
  for (HKEY h : handles) {
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(h));
    HKEY out = reinterpret_cast<HKEY>(1);
    DWORD data = 0, size = 4;
    EXPECT_EQ(RegOpenKeyExA(h, "x", 0, KEY_QUERY_VALUE, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(RegQueryValueExA(h, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(h, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&data), 4), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
  }
  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_QUERY_VALUE, &out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetValue("K", "v"), std::vector<BYTE>({1, 0, 0, 0}));
}

// Rights are those the open asked for; a key deleted under an open handle says so.
TEST_F(RegistryTest, HandlesKeepTheirRights) {
  ASSERT_EQ(SetDword("K", "v", 1), ERROR_SUCCESS);
  DWORD data = 2, size = 4;
  HKEY reader = Open("K", KEY_QUERY_VALUE);
  HKEY writer = Open("K", KEY_SET_VALUE);
  EXPECT_EQ(LiveKeys(), 2u);
  EXPECT_EQ(RegSetValueExA(reader, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&data), 4),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExA(writer, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "K"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(writer, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&data), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExA(reader, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size),
            ERROR_KEY_DELETED);
  RegCloseKey(reader);
  RegCloseKey(writer);
}

// Key and value names match without regard to ASCII case, keep the spelling they were
// created with, and a whole path opens in one call. Enumeration lists subkeys by name
// (without regard to case) and values in the order they were created.
TEST_F(RegistryTest, NamesMatchWithoutRegardToCase) {
  ASSERT_EQ(SetDword("Software\\Torvelin\\Quillory\\Vek", "Day", 5), ERROR_SUCCESS);
  ASSERT_EQ(SetDword("SOFTWARE\\torvelin\\QUILLORY\\vek", "DAY", 6), ERROR_SUCCESS);
  ASSERT_EQ(SetDword("software\\Torvelin\\Quillory\\Vek", "Alpha", 7), ERROR_SUCCESS);
  ASSERT_EQ(MakeKey("Software\\b"), ERROR_SUCCESS);
  ASSERT_EQ(MakeKey("Software\\A"), ERROR_SUCCESS);
  ASSERT_EQ(MakeKey("Software\\\xC4"), ERROR_SUCCESS);  // not an ASCII letter: its own key
  ASSERT_EQ(MakeKey("Software\\\xE4"), ERROR_SUCCESS);

  EXPECT_EQ(GetValue("sOfTwArE\\TORVELIN\\quillory\\VEK", "day"), std::vector<BYTE>({6, 0, 0, 0}));

  HKEY key = Open("software\\torvelin\\quillory\\vek", KEY_READ);
  ASSERT_NE(key, nullptr);
  char name[64];
  std::vector<std::string> values;
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof name;
    if (RegEnumValueA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    values.emplace_back(name, chars);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"Day", "Alpha"}));
  RegCloseKey(key);

  key = Open("SOFTWARE", KEY_READ);
  std::vector<std::string> subkeys;
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof name;
    if (RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(name, chars);
  }
  EXPECT_EQ(subkeys, (std::vector<std::string>{"A", "b", "Torvelin", "\xC4", "\xE4"}));
  DWORD small = 1;
  EXPECT_EQ(RegEnumKeyExA(key, 2, name, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  RegCloseKey(key);
}

// A hive file without its owner's write bit: reading opens succeed, every open that asks
// to write is refused, and the file stays as it was.
TEST_F(RegistryTest, ReadOnlyHiveRefusesWritingOpens) {
  ASSERT_EQ(SetDword("Software\\P\\Vek", "Day", 3), ERROR_SUCCESS);
  UseHive(hive_.path());  // the next open sees the new mode
  ASSERT_EQ(chmod(hive_.path().c_str(), 0400), 0);
  const std::string before = FileBytes(hive_.path());

  const struct {
    REGSAM access;
    LONG result;
  } opens[] = {
      {KEY_QUERY_VALUE, ERROR_SUCCESS},     {KEY_READ, ERROR_SUCCESS},
      {KEY_SET_VALUE, ERROR_ACCESS_DENIED}, {KEY_CREATE_SUB_KEY, ERROR_ACCESS_DENIED},
      {KEY_WRITE, ERROR_ACCESS_DENIED},     {KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
  };
  for (const auto& open : opens) {
    LONG rc = 0;
    HKEY key = Open("Software\\P\\Vek", open.access, &rc);
    EXPECT_EQ(rc, open.result) << std::hex << open.access;
    if (key) RegCloseKey(key);
  }
  EXPECT_EQ(GetValue("Software\\P\\Vek", "Day"), std::vector<BYTE>({3, 0, 0, 0}));
  EXPECT_EQ(SetDword("Software\\P\\Vek", "Day", 4), ERROR_ACCESS_DENIED);
  const DWORD day = 4;
  EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "Day", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&day), 4),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(FileBytes(hive_.path()), before);
  chmod(hive_.path().c_str(), 0600);
}

// A missing hive is an empty registry that reading never creates; the first create makes
// it, private to its owner.
TEST_F(RegistryTest, MissingHiveIsEmptyUntilCreated) {
  const std::string path = hive_.folder() + "/config/vek/registry.sqlite3";
  UseHive(path);
  for (REGSAM access : {REGSAM(KEY_QUERY_VALUE), REGSAM(KEY_ALL_ACCESS)}) {
    LONG rc = 0;
    EXPECT_EQ(Open("Software", access, &rc), nullptr);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Open("", access, &rc), nullptr);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  }
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(hive_.folder() + "/config"));

  ASSERT_EQ(MakeKey("Software"), ERROR_SUCCESS);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const char* folder : {"/config", "/config/vek"}) {
    ASSERT_EQ(stat((hive_.folder() + folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

// A Transaction's writes land together at Commit() or not at all, also when the hive
// was made inside it.
TEST_F(RegistryTest, TransactionsCommitOrChangeNothing) {
  {
    vek::registry::Transaction transaction;
    ASSERT_EQ(SetDword("A", "v", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword("B", "v", 2), ERROR_SUCCESS);
  }
  EXPECT_EQ(GetValue("A", "v"), std::nullopt);
  LONG rc = 0;
  EXPECT_EQ(Open("", KEY_QUERY_VALUE, &rc), nullptr);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);

  {
    vek::registry::Transaction transaction;
    ASSERT_EQ(SetDword("A", "v", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword("B", "v", 2), ERROR_SUCCESS);
    ASSERT_EQ(transaction.Commit(), ERROR_SUCCESS);
  }
  UseHive(hive_.path());  // read back through a fresh connection
  EXPECT_EQ(GetValue("A", "v"), std::vector<BYTE>({1, 0, 0, 0}));
  EXPECT_EQ(GetValue("B", "v"), std::vector<BYTE>({2, 0, 0, 0}));
}

// A write to a hive that another process holds locked waits for the lock instead of
// failing or being skipped.
TEST_F(RegistryTest, BusyHiveIsWaitedFor) {
  ASSERT_EQ(SetDword("K", "v", 1), ERROR_SUCCESS);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(hive_.path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  EXPECT_EQ(SetDword("K", "v", 2), ERROR_SUCCESS);
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(GetValue("K", "v"), std::vector<BYTE>({2, 0, 0, 0}));
}

// A hive that another tool turned to a write-ahead log is turned back to a rollback journal,
// its log written into it, when the layer next opens it: vek's own SQLite reads no log.
// A hive that cannot be written stays as it is, and is still read.
TEST_F(RegistryTest, AHiveTurnedToAWriteAheadLogIsTurnedBack) {
  ASSERT_EQ(SetDword("K", "v", 1), ERROR_SUCCESS);
  for (const bool writable : {false, true}) {
    SCOPED_TRACE(writable ? "writable" : "read-only");
    UseHive(hive_.path());
    ASSERT_EQ(RunSql(hive_.path(), "PRAGMA journal_mode = WAL; UPDATE vals SET data = x'02000000'"),
              SQLITE_OK);
    ASSERT_EQ(FileBytes(hive_.path()).substr(18, 2), std::string("\x02\x02"));
    if (!writable) {
      ASSERT_EQ(chmod(hive_.path().c_str(), 0400), 0);
    }
    UseHive(hive_.path());
    EXPECT_EQ(GetValue("K", "v"), std::vector<BYTE>({2, 0, 0, 0}));
    EXPECT_EQ(FileBytes(hive_.path()).substr(18, 2),
              writable ? std::string("\x01\x01") : std::string("\x02\x02"));
    ASSERT_EQ(chmod(hive_.path().c_str(), 0600), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(hive_.path() + "-wal"));
}

// The journal lists each call with the key it works on, the name, the rights and the
// result, in order; the set-up helpers stay out of it.
TEST_F(RegistryTest, JournalRecordsCallsInOrder) {
  ASSERT_EQ(SetDword("Software\\P\\Vek", "Day", 3), ERROR_SUCCESS);
  StartRegistryJournal();
  HKEY product = Open("Software\\P", KEY_ALL_ACCESS);
  HKEY vek = nullptr;
  RegOpenKeyExA(product, "Vek", 0, KEY_QUERY_VALUE, &vek);
  DWORD day = 0, size = 4;
  RegQueryValueExA(vek, "Day", nullptr, nullptr, reinterpret_cast<BYTE*>(&day), &size);
  RegQueryValueExA(vek, "Gone", nullptr, nullptr, reinterpret_cast<BYTE*>(&day), &size);
  HKEY none = nullptr;
  RegOpenKeyExA(vek, "LastDate", 0, KEY_QUERY_VALUE, &none);
  RegCloseKey(vek);
  RegCloseKey(product);
  RegCloseKey(product);
  const std::vector<RegistryCall> expected = {
      {"RegOpenKeyExA", "", "Software\\P", KEY_ALL_ACCESS, ERROR_SUCCESS},
      {"RegOpenKeyExA", "Software\\P", "Vek", KEY_QUERY_VALUE, ERROR_SUCCESS},
      {"RegQueryValueExA", "Software\\P\\Vek", "Day", 0, ERROR_SUCCESS},
      {"RegQueryValueExA", "Software\\P\\Vek", "Gone", 0, ERROR_FILE_NOT_FOUND},
      {"RegOpenKeyExA", "Software\\P\\Vek", "LastDate", KEY_QUERY_VALUE, ERROR_FILE_NOT_FOUND},
      {"RegCloseKey", "Software\\P\\Vek", "", 0, ERROR_SUCCESS},
      {"RegCloseKey", "Software\\P", "", 0, ERROR_SUCCESS},
      {"RegCloseKey", "<invalid>", "", 0, ERROR_INVALID_HANDLE},
  };
  EXPECT_EQ(StopRegistryJournal(), expected);
}

// A query that only asks for the size, or whose buffer is too small, learns the size
// without SQLite ever assembling the data; one that fits reads it.
TEST_F(RegistryTest, SizeIsLearnedWithoutReadingTheData) {
  const std::vector<BYTE> big(8 << 20, 0x5A);
  ASSERT_EQ(SetValue("K", "State", REG_BINARY, big), ERROR_SUCCESS);
  BYTE small[4] = {1, 2, 3, 4};
  std::vector<BYTE> room(big.size());
  const struct {
    const char* what;
    BYTE* buffer;
    DWORD size;
    LONG result;
    bool read;  // the data is read
  } cases[] = {
      {"size only", nullptr, 0, ERROR_SUCCESS, false},
      {"4-byte buffer", small, sizeof small, ERROR_MORE_DATA, false},
      {"buffer that fits", room.data(), static_cast<DWORD>(room.size()), ERROR_SUCCESS, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseHive(hive_.path());  // nothing cached from the case before
    DWORD size = c.size;
    DWORD type = 0;
    std::size_t largest = 0;
    {
      SqliteAllocations watched;
      HKEY key = Open("K", KEY_QUERY_VALUE);
      EXPECT_EQ(RegQueryValueExA(key, "State", nullptr, &type, c.buffer, &size), c.result);
      largest = watched.Largest();
      RegCloseKey(key);
    }
    EXPECT_EQ(size, big.size());
    EXPECT_EQ(type, DWORD(REG_BINARY));
    if (c.read) {
      EXPECT_GE(largest, big.size());
      EXPECT_TRUE(room == big);
    } else {
      EXPECT_LT(largest, 1u << 20) << "the data was read";
    }
  }
  EXPECT_EQ(small[0], 1);
}

// A file that is not a hive is, to the Reg* functions, a missing hive: reads find nothing,
// and a create fails without writing a byte to it. A hive from before the stamp is read,
// and its next write stamps it and keeps its data.
TEST_F(RegistryTest, FilesThatAreNotHivesAreMissing) {
  const std::string other = hive_.folder() + "/other.sqlite3";
  ASSERT_EQ(RunSql(other, "CREATE TABLE keys(id, parent, name); INSERT INTO keys VALUES(1, 0, '');"),
            SQLITE_OK);
  const std::string before = FileBytes(other);
  UseHive(other);
  LONG rc = 0;
  EXPECT_EQ(Open("", KEY_QUERY_VALUE, &rc), nullptr);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(MakeKey("Software"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetDword("Software", "v", 1), ERROR_FILE_NOT_FOUND);
  UseHive(hive_.path());
  EXPECT_TRUE(FileBytes(other) == before) << "the file changed";
}

// Names and depths up to the limits are taken, past them refused; a line break in a name
// is refused. A key that lies on a parent cycle (a hand-edited file) is not deleted, and
// the deletion ends.
TEST_F(RegistryTest, LimitsAndCycles) {
  std::string deep;
  for (int i = 0; i < 511; ++i) deep += "k\\";
  const struct {
    std::string key;
    std::string value;
    LONG result;
  } cases[] = {
      {deep + "k", "v", ERROR_SUCCESS},
      {deep + "k\\k", "v", ERROR_INVALID_PARAMETER},
      {std::string(255, 'n'), std::string(16383, 'v'), ERROR_SUCCESS},
      {std::string(256, 'n'), "v", ERROR_INVALID_PARAMETER},
      {"n", std::string(16384, 'v'), ERROR_INVALID_PARAMETER},
      {"a\nb", "v", ERROR_INVALID_PARAMETER},
      {"n", "a\rb", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.size());
    HKEY key = nullptr;
    const DWORD one = 1;
    LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, c.key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr);
    if (rc == ERROR_SUCCESS) {
      rc = RegSetValueExA(key, c.value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
      RegCloseKey(key);
    }
    EXPECT_EQ(rc, c.result);
  }
  // The depth counts from HKEY_CURRENT_USER, also through a key opened on the way.
  HKEY half = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, deep.substr(0, 512).c_str(), 0, KEY_ALL_ACCESS, &half),
            ERROR_SUCCESS);
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(half, (deep.substr(512) + "k\\k").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(half);

  // A hive of the first tables with the root edited below one of its own keys: that key
  // lies on a cycle. (The current tables, keyed by the path, have none.)
  const std::string old = hive_.folder() + "/old.sqlite3";
  ASSERT_EQ(
      RunSql(old,
             std::string(vek::testing::kOldHiveSchema) +
                 "INSERT INTO keys(id, parent, name) VALUES(2, 1, 'Reach'), (3, 2, 'Inner'), (4, 1, 'Other');"
                 "INSERT INTO vals(key, name, type, data) VALUES(3, 'v', 4, x'01000000'), (4, 'v', 4, "
                 "x'01000000');"
                 "UPDATE keys SET parent = 2 WHERE id = 1;"),
      SQLITE_OK);
  UseHive(old);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Reach"), ERROR_BADDB);
  EXPECT_EQ(GetValue("Reach\\Inner", "v"), std::vector<BYTE>({1, 0, 0, 0}));
  EXPECT_EQ(GetValue("Other", "v"), std::vector<BYTE>({1, 0, 0, 0}));
  UseHive(hive_.path());
}

// Memory that runs out anywhere in a Reg* call, in the layer's own allocations or in
// SQLite's, makes the call return ERROR_OUTOFMEMORY: nothing is thrown, and a write either
// lands whole or not at all. Each run fails from one allocation later, until a run
// needs no failure.
TEST_F(RegistryTest, OutOfMemoryIsAStatus) {
  const BYTE state[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const char* source : {"operator new", "SQLite"}) {
    SCOPED_TRACE(source);
    bool finished = false;
    for (std::uint64_t nth = 1; nth < 2000 && !finished; ++nth) {
      UseHive(hive_.path());
      LONG results[5] = {};
      {
        std::optional<vek::testing::FailingAllocations> failing_new;
        std::optional<SqliteAllocations> failing_sqlite;
        if (source[0] == 'o') {
          failing_new.emplace(vek::testing::FailFrom{nth});
        } else {
          failing_sqlite.emplace(nth);
        }
        HKEY key = nullptr;
        results[0] = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\P\\Vek", 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &key, nullptr);
        if (results[0] == ERROR_SUCCESS) {
          results[1] = RegSetValueExA(key, "State", 0, REG_BINARY, state, sizeof state);
          DWORD size = 0;
          results[2] = RegQueryValueExA(key, "State", nullptr, nullptr, nullptr, &size);
          char name[16];
          DWORD chars = sizeof name;
          results[3] = RegEnumValueA(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr);
          results[4] = RegCloseKey(key);
        }
        finished = std::all_of(std::begin(results), std::end(results),
                               [](LONG rc) { return rc == ERROR_SUCCESS; }) &&
                   (failing_new ? failing_new->Failures() == 0 : true);
      }
      for (LONG rc : results) {
        EXPECT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_OUTOFMEMORY) << "allocation " << nth << ": " << rc;
      }
      const std::optional<std::vector<BYTE>> stored = GetValue("Software\\P\\Vek", "State");
      EXPECT_TRUE(!stored || *stored == std::vector<BYTE>(std::begin(state), std::end(state)))
          << "allocation " << nth;
      RegDeleteTreeA(HKEY_CURRENT_USER, "Software");
    }
    EXPECT_TRUE(finished);
  }
}

// Everything the Reg* functions show of the tree at `path`: keys as spelled, values in
// order with their types and bytes.
std::string Dump(const std::string& path) {
  HKEY key = Open(path.c_str(), KEY_READ);
  if (!key) return "(missing " + path + ")";
  std::string out = "[" + path + "]\n";
  char name[256];
  BYTE data[64];
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof name;
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegEnumValueA(key, i, name, &chars, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    out += std::string(name, chars) + " " + std::to_string(type) + " " +
           std::string(reinterpret_cast<char*>(data), size) + "\n";
  }
  std::vector<std::string> subkeys;
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof name;
    if (RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(name, chars);
  }
  RegCloseKey(key);
  for (const std::string& subkey : subkeys) out += Dump(path.empty() ? subkey : path + "\\" + subkey);
  return out;
}

// A hive of the first tables is read as it is, and its first write brings it to the
// current tables in the write's own transaction: every key with its spelling, every value
// in its order with its type and data, empty keys, and ids never handed out again; a
// process that read the old tables follows. A write cut short at any of its file writes (the process gone
// with the hive as it left it) leaves the old hive or the new one, never a part of each.
TEST_F(RegistryTest, OldHivesAreCopiedExactlyByTheirFirstWrite) {
  using namespace std::string_literals;
  const std::string old = hive_.folder() + "/old.sqlite3";
  const std::string tables =
      std::string(vek::testing::kOldHiveSchema) +
      "INSERT INTO keys(id, parent, name) VALUES(2, 1, 'Software'), (3, 2, 'MiXed'), (4, 1, 'Empty'),"
      " (5, 3, 'a!'), (6, 3, 'a'), (7, 6, 'Deep');"
      "INSERT INTO vals(key, name, type, data) VALUES(3, 'Zed', 1, x'7a'), (6, 'v', 3, x''),"
      " (3, 'Alpha', 4, x'07000000'), (7, 'w', 3, x'0102'), (3, 'mid', 3, x'6d');"
      "UPDATE sqlite_sequence SET seq = 40 WHERE name = 'keys';";
  ASSERT_EQ(RunSql(old, tables), SQLITE_OK);
  const std::string before = FileBytes(old);
  UseHive(old);
  const std::string shown = Dump("");
  EXPECT_EQ(shown,
            "[]\n[Empty]\n[Software]\n[Software\\MiXed]\nZed 1 z\nAlpha 4 \x07\x00\x00\x00\nmid 3 m\n"
            "[Software\\MiXed\\a]\nv 3 \n[Software\\MiXed\\a\\Deep]\nw 3 \x01\x02\n[Software\\MiXed\\a!]\n"s);
  EXPECT_TRUE(FileBytes(old) == before) << "a read changed the file";

  // The write comes from another process; this one, still reading the old tables, sees
  // the copy on its next read.
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    UseHive(old);
    _exit(MakeKey("New") == ERROR_SUCCESS ? 0 : 1);
  }
  int exited = 0;
  ASSERT_EQ(waitpid(writer, &exited, 0), writer);
  ASSERT_TRUE(WIFEXITED(exited) && WEXITSTATUS(exited) == 0);
  EXPECT_EQ(Dump("New"), "[New]\n");
  EXPECT_EQ(Dump("Software"), shown.substr(shown.find("[Software]")));
  EXPECT_EQ(Dump("Empty"), "[Empty]\n");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(old.c_str(), &db), SQLITE_OK);
  const auto number = [db](const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return value;
  };
  EXPECT_EQ(number("PRAGMA user_version"), 2);
  EXPECT_EQ(number("SELECT count(*) FROM sqlite_master WHERE name = 'keys'"), 0);
  EXPECT_EQ(number("SELECT id FROM tree WHERE path = '\\new'"), 41);
  sqlite3_close(db);

  // The same first write, its process ended at each of its file writes in turn (every
  // write from there on fails, as nothing more reaches the disk).
  const std::string migrated = Dump("");
  UseHive(hive_.path());
  bool completed = false;
  for (std::uint64_t skip = 0; !completed; ++skip) {
    SCOPED_TRACE(skip);
    ASSERT_LT(skip, 1000u) << "the write never completed";
    std::filesystem::remove(old);
    std::filesystem::remove(old + "-journal");
    ASSERT_EQ(RunSql(old, tables), SQLITE_OK);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      UseHive(old);
      vek::testing::FailingCalls failing({.call = "pwrite", .error = EIO, .skip = skip});
      const LONG rc = MakeKey("New");
      _exit(rc == ERROR_SUCCESS && failing.Faults() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    completed = WEXITSTATUS(status) == 0;
    UseHive(old);
    const std::string after = Dump("");
    EXPECT_TRUE(after == shown || after == migrated) << after;
    UseHive(hive_.path());
  }
}

}  // namespace
