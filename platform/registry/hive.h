// hive.h: the current user's hive, one SQLite database file, and the only code that reads
// or writes its format.
//
// Layout of the file:
//   tree(path, id, last)                    one row per key, keyed by its full path ("" for
//                                           the root, HKEY_CURRENT_USER, id 1; "\A\B" for
//                                           A\B), names spelled as created; ids are never
//                                           reused (the root's `last` is the last one)
//   vals(seq, key, name, type, data)        one row per value, unique by (key, name); seq
//                                           keeps the order of creation
// tree is a WITHOUT ROWID table; paths and names compare with NOCASE (ASCII letters only),
// so opening a path is one probe of one index, and the keys below a key are one range.
// The file says what it is: PRAGMA application_id holds kApplicationId and user_version
// the schema version. The first hives (version 1, or unstamped with exactly their
// tables) are read as they are and brought to these tables by their first write; a
// file with no tables at all is taken too. Any other file is no hive: reads find nothing
// and nothing is written to it.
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

// What a walk of a key tree (Hive::Walk) reports, in order. A status other than
// ERROR_SUCCESS ends the walk and is what it returns.
class TreeVisitor {
 public:
  // A key: its path below HKEY_CURRENT_USER, each name spelled as stored.
  virtual LSTATUS Key(std::string_view path) = 0;
  // One value of the key reported last, in the order of creation (data valid during the
  // call only).
  virtual LSTATUS Value(std::string_view name, DWORD type, std::span<const BYTE> data) = 0;
  // A subkey of the first key, in name order, when the walk does not go below it.
  virtual LSTATUS Subkey(std::string_view name) = 0;

 protected:
  ~TreeVisitor() = default;
};

class Hive {
 public:
  static Hive& Get();

  // Points the layer at `path` (std::nullopt: the path from the environment again). The
  // connection is closed; a new one is opened on next use. Without `synced`, commits are
  // not synced to the disk: for a test's throwaway hive, which a crash may lose.
  void UsePath(std::optional<std::string> path, bool synced = true);
  // Changes every time UsePath() does: keys opened earlier belong to another hive.
  std::uint64_t Generation() const { return generation_; }
  // Changes after every write made by this process: enumeration snapshots compare it.
  std::uint64_t WriteCount() const { return writes_; }

  // ERROR_SUCCESS when the hive exists and can be written, ERROR_FILE_NOT_FOUND when it is
  // missing (or not a hive), ERROR_ACCESS_DENIED when it is read-only.
  LSTATUS CheckWritable();

  // The file the layer uses: the one UsePath() named, else the one from the environment
  // ("" when there is no place for one).
  std::string Path() const;
  // What made the last failing call fail, when its status does not say it: the file is
  // not a hive, there is no place for one, its keys form a cycle. "" otherwise.
  const std::string& Problem() const { return problem_; }

  // Walks `path` (names separated by single backslashes) below `from`; *levels is the
  // number of names in it.
  LSTATUS Find(KeyId from, std::string_view path, KeyId* out, std::size_t* levels);
  // As Find, creating the missing keys (and, when it is missing, the hive itself); `from`
  // lies `from_levels` below HKEY_CURRENT_USER. Names past the limits (limits.h) are
  // ERROR_INVALID_PARAMETER.
  LSTATUS Create(KeyId from, std::size_t from_levels, std::string_view path, KeyId* out, std::size_t* levels,
                 bool* created);

  // Calls `use` with the value's type and size, and with its bytes (valid during the call
  // only) when they fit in `room`; otherwise data is null and the bytes are never read.
  LSTATUS ReadValue(KeyId key, std::string_view name, std::size_t room,
                    const std::function<void(DWORD type, std::size_t size, const BYTE* data)>& use);
  LSTATUS WriteValue(KeyId key, std::string_view name, DWORD type, std::span<const BYTE> data);
  LSTATUS DeleteValue(KeyId key, std::string_view name);
  // Deletes the key's subkeys and values, and the key itself unless `keep_key`.
  LSTATUS DeleteTree(KeyId key, bool keep_key);

  // Names of the subkeys (without regard to case, in order) and of the values (in the
  // order they were created).
  LSTATUS SubkeyNames(KeyId key, std::vector<std::string>* names);
  LSTATUS ValueNames(KeyId key, std::vector<std::string>* names);

  // Reports the key at `path` below HKEY_CURRENT_USER and its values to `visitor`, then
  // with `deep` every key below it (depth first, subkeys in name order), otherwise the
  // names of its subkeys. One read of one snapshot, however large the tree; a tree whose
  // keys form a cycle (an old hive edited by hand) is ERROR_BADDB.
  LSTATUS Walk(std::string_view path, bool deep, TreeVisitor& visitor);

  // While `hold` is set, the reads share one read transaction, begun by the first of them
  // and ended by HoldReads(false) or by the next write: one snapshot, and one cycle of the
  // file's lock for a chain of reads instead of one per read. The Reg* functions set it
  // while keys are open; another process's write waits for it to end.
  void HoldReads(bool hold);

  // The outer transaction of vek::registry::Transaction (see transaction.h).
  void BeginOuter();
  LSTATUS CommitOuter();
  void RollbackOuter();

 private:
  enum Sql : int;
  enum class Identity;
  class Use;
  class ReadTransaction;

  LSTATUS Connect();
  LSTATUS ReadHeader(sqlite3* db, std::int64_t size, Identity* identity, bool* logged);
  LSTATUS Fail(LSTATUS status, std::string problem);
  LSTATUS MakeHive();
  void Disconnect();
  LSTATUS Prepare(Sql sql, sqlite3_stmt** out);
  LSTATUS Exec(const char* sql);
  LSTATUS UseOldTables();
  bool HeaderStale(std::int64_t cookie, bool again);
  LSTATUS Verify();
  LSTATUS FollowOldHive(std::int64_t cookie);
  LSTATUS MigrateOldHive();
  LSTATUS Stamp();
  LSTATUS KeyPath(KeyId key, std::string* path);
  LSTATUS FindPath(std::string_view path, KeyId* key, std::string* stored);
  LSTATUS Subkeys(const std::string& path, const std::function<LSTATUS(KeyId, std::string_view)>& visit);
  LSTATUS CheckNoCycle(KeyId key);
  LSTATUS WalkValues(KeyId key, TreeVisitor& visitor);
  LSTATUS WalkBelow(const std::string& top, TreeVisitor& visitor);
  LSTATUS StartOuter();
  void EndHeldRead();
  LSTATUS BeginWrite();
  LSTATUS EndWrite(LSTATUS result);
  void ForgetSchema();
  void ForgetTables();

  std::optional<std::string> override_;  // the test's hive file, when one is set
  std::string path_;                     // the file of the open connection
  sqlite3* db_ = nullptr;                // the connection, or null before first use
  bool synced_ = true;                   // commits are synced (see UsePath())
  bool read_only_ = false;               // the hive cannot be written
  bool has_schema_ = false;              // the tables are known to exist
  bool stamped_ = false;                 // the file carries our identity
  bool old_ = false;                     // a hive of the first tables, read as it is
  std::int64_t old_cookie_ = -1;         // its schema's version when last looked at
  bool migrated_ = false;                // the open transaction copied an old hive
  std::int64_t header_cookie_ = 0;       // the schema's version in the header, unlocked
  bool verified_ = false;                // ... and a lock has seen the same
  std::string problem_;                  // see Problem()
  std::vector<sqlite3_stmt*> stmts_;     // prepared statements, by Sql, made on first use
  int write_depth_ = 0;                  // nesting of BeginWrite() calls
  bool outer_wanted_ = false;            // a Transaction is open
  bool outer_active_ = false;            // ... and its BEGIN has run
  bool hold_reads_ = false;              // see HoldReads()
  bool held_read_ = false;               // the held read transaction has begun
  std::uint64_t snapshot_ = 0;           // bumped by every transaction's start and end
  struct {
    KeyId id = 0;
    std::string path;
    std::uint64_t snapshot = 0;
  } found_;                       // the key FindPath() found last, and when
  std::uint64_t generation_ = 0;  // bumped by UsePath()
  std::uint64_t writes_ = 0;      // writes made by this process
};

}  // namespace vek::registry
