// hive.h: the current user's hive, one SQLite database file, and the only code that reads
// or writes its format.
//
// Layout of the file:
//   keys(id, parent, name)            one row per key; the root (HKEY_CURRENT_USER) is id 1
//                                     with parent 0 and an empty name; ids are never reused
//   vals(seq, key, name, type, data)  one row per value; seq keeps the order of creation
// Names compare with NOCASE (ASCII letters only) through the unique indexes on
// (parent, name) and (key, name), so every lookup is one index probe per path component.
//
// The file is opened on first use and the connection kept for the process. A missing file
// is an empty registry: nothing opens it, nothing creates it except Create() with the
// permission to make the hive (RegCreateKeyExA). A file whose owner lacks the write bit
// (or that SQLite can only open for reading, as on a read-only file system) is read-only.
// The rollback journal (not WAL) keeps it crash-safe: a reader needs no side files, so a
// read-only hive or file system is read as it stands, and the rare writer commits
// atomically with a full sync.
//
// Used from one thread at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vek::registry {

using KeyId = std::int64_t;
constexpr KeyId kRootKey = 1;  // HKEY_CURRENT_USER

class Hive {
 public:
  static Hive& Get();

  // Points the layer at `path` (std::nullopt: the path from the environment again). The
  // connection is closed; a new one is opened on next use.
  void UsePath(std::optional<std::string> path);
  // The file the layer uses: the one UsePath() named, else the one from the environment
  // ("" when there is none).
  std::string Path() const;
  // Changes every time UsePath() does: keys opened earlier belong to another hive.
  std::uint64_t Generation() const { return generation_; }
  // Changes after every write made by this process: enumeration snapshots compare it.
  std::uint64_t WriteCount() const { return writes_; }

  // ERROR_SUCCESS when the hive exists and can be written, ERROR_FILE_NOT_FOUND when it is
  // missing, ERROR_ACCESS_DENIED when it is read-only.
  LSTATUS CheckWritable();

  // Walks `path` (names separated by single backslashes) below `from`.
  LSTATUS Find(KeyId from, std::string_view path, KeyId* out);
  // As Find, creating the missing keys (and, when it is missing, the hive itself).
  LSTATUS Create(KeyId from, std::string_view path, KeyId* out, bool* created);

  // Calls `use` with the value's type and bytes (valid during the call only).
  LSTATUS ReadValue(KeyId key, std::string_view name,
                    const std::function<void(DWORD type, std::span<const BYTE> data)>& use);
  LSTATUS WriteValue(KeyId key, std::string_view name, DWORD type, std::span<const BYTE> data);
  LSTATUS DeleteValue(KeyId key, std::string_view name);
  // Deletes the key's subkeys and values, and the key itself unless `keepKey`.
  LSTATUS DeleteTree(KeyId key, bool keepKey);

  // Names of the subkeys (without regard to case, in order) and of the values (in the
  // order they were created).
  LSTATUS SubkeyNames(KeyId key, std::vector<std::string>* names);
  LSTATUS ValueNames(KeyId key, std::vector<std::string>* names);

  // The outer transaction of vek::registry::Transaction (see transaction.h).
  void BeginOuter();
  LSTATUS CommitOuter();
  void RollbackOuter();

  ~Hive();

 private:
  enum Sql : int;
  class Use;
  class ReadTransaction;

  LSTATUS Connect();
  LSTATUS MakeHive();
  void Disconnect();
  LSTATUS Prepare(Sql sql, sqlite3_stmt** out);
  LSTATUS Exec(const char* sql);
  LSTATUS KeyExists(KeyId key);
  LSTATUS StartOuter();
  LSTATUS BeginWrite();
  LSTATUS EndWrite(LSTATUS result);
  void ForgetSchema();

  std::optional<std::string> override_;  // the test's hive file, when one is set
  std::string path_;                     // the file of the open connection
  sqlite3* db_ = nullptr;                // the connection, or null before first use
  bool readOnly_ = false;                // the hive cannot be written
  bool hasSchema_ = false;               // the tables are known to exist
  std::vector<sqlite3_stmt*> stmts_;     // prepared statements, by Sql, made on first use
  int writeDepth_ = 0;                   // nesting of BeginWrite() calls
  bool outerWanted_ = false;             // a Transaction is open
  bool outerActive_ = false;             // ... and its BEGIN has run
  std::uint64_t generation_ = 0;         // bumped by UsePath()
  std::uint64_t writes_ = 0;             // writes made by this process
};

}  // namespace vek::registry
