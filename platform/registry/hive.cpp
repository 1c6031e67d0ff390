// hive.cpp: the hive file: where it lives, making it, the connection and its cached
// statements, transactions, and the key and value operations over the two tables.
#include "registry/hive.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "kernel/system_calls.h"
#include "registry/limits.h"
#include "registry/sqlite_memory.h"
#include "registry/sqlite_system_calls.h"

namespace vek::registry {

// --- The file: its format, its place, what its errors mean --------------------------------

namespace {

// How long a writer or reader waits for another process's lock before giving up.
constexpr int kBusyTimeoutMs = 5000;
// The file's identity: PRAGMA application_id ("VekR") and user_version.
constexpr std::int32_t kApplicationId = 0x56656B52;
constexpr int kSchemaVersion = 2;

// The tables, as CREATE TABLE takes them and as sqlite_master keeps them after "CREATE
// TABLE ". A key's row is keyed by its full path: a backslash before each name (the root's
// path is empty), each name spelled as the key was created, compared without regard to
// ASCII case. The keys below a key are the paths from its path plus '\' up to its path
// plus ']' (the next character), in one range of the index. The root's row also holds the
// last id handed out (ids are never reused). Values stay in a table with row ids: their
// data, which can be large, is never read to compare the keys of an index.
#define VEK_TREE_TABLE                              \
  "tree("                                           \
  " path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE," \
  " id INTEGER NOT NULL,"                           \
  " last INTEGER) WITHOUT ROWID"
#define VEK_TREE_INDEX "tree_ids ON tree(id)"
#define VEK_VALS_TABLE                  \
  "vals("                               \
  " seq INTEGER PRIMARY KEY,"           \
  " key INTEGER NOT NULL,"              \
  " name TEXT NOT NULL COLLATE NOCASE," \
  " type INTEGER NOT NULL,"             \
  " data BLOB NOT NULL,"                \
  " UNIQUE(key, name))"

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS " VEK_TREE_TABLE
                                ";"
                                "CREATE UNIQUE INDEX IF NOT EXISTS " VEK_TREE_INDEX
                                ";"
                                "CREATE TABLE IF NOT EXISTS " VEK_VALS_TABLE
                                ";"
                                "INSERT OR IGNORE INTO tree(path, id, last)"
                                " VALUES('', 1, (SELECT coalesce(max(id), 1) FROM tree));";

// The first hives kept a row per key with its parent's id:
//   keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent, name COLLATE NOCASE, UNIQUE(parent, name))
// Such a hive is read through a common table expression in the place of `tree`, and its
// first write copies its keys into the table. Keys that no path reaches (names with a
// backslash or empty, rows cut off from the root) were never found; they are not copied,
// nor their values.
#define VEK_OLD_KEYS_TABLE                 \
  "keys("                                  \
  " id INTEGER PRIMARY KEY AUTOINCREMENT," \
  " parent INTEGER NOT NULL,"              \
  " name TEXT NOT NULL COLLATE NOCASE,"    \
  " UNIQUE(parent, name))"

// What kSchemaRows lists for a file of the first hives: type, name, table and SQL of each
// entry, each field ended by 0x1F and each row by a line feed.
constexpr const char* kOldSchemaMade =
    "index\x1fsqlite_autoindex_keys_1\x1fkeys\x1f\x1f\n"
    "index\x1fsqlite_autoindex_vals_1\x1fvals\x1f\x1f\n"
    "table\x1fkeys\x1fkeys\x1f"
    "CREATE TABLE " VEK_OLD_KEYS_TABLE
    "\x1f\n"
    "table\x1fsqlite_sequence\x1fsqlite_sequence\x1f"
    "CREATE TABLE sqlite_sequence(name,seq)\x1f\n"
    "table\x1fvals\x1fvals\x1f"
    "CREATE TABLE " VEK_VALS_TABLE "\x1f\n";
#undef VEK_OLD_KEYS_TABLE

// `tree` of an old hive, put before each statement that reads it. The walk from the root
// never comes back to it, so that keys edited into a cycle end it.
#define VEK_OLD_TREE                                                                               \
  "WITH RECURSIVE walk(path, id) AS (SELECT '', 1 FROM main.keys WHERE id = 1 UNION ALL"           \
  "  SELECT walk.path || '\\' || k.name, k.id FROM main.keys AS k JOIN walk ON k.parent = walk.id" \
  "  WHERE k.id <> 1 AND k.name <> '' AND instr(k.name, '\\') = 0),"                               \
  " tree(path, id, last) AS (SELECT path COLLATE NOCASE, id, NULL FROM walk) "
constexpr char kOldTree[] = VEK_OLD_TREE;

// The copy of an old hive's keys into the table, in the transaction of its first write.
// The root's last id is the old table's sequence.
constexpr const char* kMigration =
    "CREATE TABLE main." VEK_TREE_TABLE
    ";"
    "CREATE UNIQUE INDEX main." VEK_TREE_INDEX ";" VEK_OLD_TREE
    "INSERT INTO main.tree(path, id) SELECT path, id FROM tree;"
    "UPDATE main.tree SET last = max((SELECT max(id) FROM main.tree),"
    " coalesce((SELECT seq FROM main.sqlite_sequence WHERE name = 'keys'), 1)) WHERE path = '';"
    "DELETE FROM main.vals WHERE key NOT IN (SELECT id FROM main.tree);"
    "DROP TABLE main.keys;";
#undef VEK_OLD_TREE
#undef VEK_TREE_TABLE
#undef VEK_TREE_INDEX
#undef VEK_VALS_TABLE

// The file's header: where SQLite keeps the file format's versions, the schema's version,
// user_version and application_id (big-endian).
constexpr std::size_t kHeaderBytes = 100;
constexpr std::size_t kWriteVersionAt = 18;  // and the read version after it
constexpr unsigned char kLogVersion = 2;     // either version when the file keeps a write-ahead log
constexpr std::size_t kSchemaCookieAt = 40;
constexpr std::size_t kUserVersionAt = 60;
constexpr std::size_t kApplicationIdAt = 68;
constexpr char kSqliteMagic[] = "SQLite format 3";

// The hive's file: $VEK_REGISTRY, else the XDG configuration folder (an empty string when
// there is no home to put it in).
std::string PathFromEnvironment() {
  if (const char* path = std::getenv("VEK_REGISTRY"); path && *path) return path;
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/vek/registry.sqlite3";
}

// Makes each missing folder on the way to `file`, mode 0700; on a failure *failed is the
// folder that could not be made.
bool MakeFolders(const std::string& file, std::string* failed) {
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    *failed = file.substr(0, slash);
    struct stat st {};
    if (os::Mkdir(failed->c_str(), 0700) == 0) {
      if (os::Chmod(failed->c_str(), 0700) != 0) return false;
    } else if (errno != EEXIST) {
      return false;
    } else if (os::Stat(failed->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
  }
  failed->clear();
  return true;
}

LSTATUS FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_OUTOFMEMORY;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

// Splits a key path at single backslashes; a trailing backslash ends it. Empty names
// (a leading or a doubled backslash) make the path invalid.
bool SplitPath(std::string_view path, std::vector<std::string_view>* names) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return true;
  for (;;) {
    const std::size_t slash = path.find('\\');
    const std::string_view name = path.substr(0, slash);
    if (name.empty()) return false;
    names->push_back(name);
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

LSTATUS FromSqlite(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
      return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:
      return ERROR_BADDB;
    case SQLITE_TOOBIG:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

// A text column as a view (a NULL of a hand-edited file is empty).
std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (!text) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))};
}

}  // namespace

// --- Statements and transactions of reads -------------------------------------------------

// The statements on the tables come first: ForgetTables() drops them alone.
enum Hive::Sql : int {
  kFindKey,
  kPathOf,
  kFirstKeyIn,
  kNewId,
  kInsertKey,
  kReadValue,
  kWriteValue,
  kDeleteValue,
  kDeleteValuesIn,
  kDeleteKeysIn,
  kValueNames,
  kValueSeqs,
  kValueAt,
  kOldParentOf,
  kBeginRead,
  kReadLock,
  kEndRead,
  kBeginWrite,
  kSavepoint,
  kRelease,
  kUserVersion,
  kSqlCount
};

// What a file is: ours (stamped), ours in the first tables (stamped or not), an empty
// database, a newer hive of ours, or something else.
enum class Hive::Identity { kOurs, kOld, kUnstamped, kBlank, kNewer, kForeign };

namespace {

// The ranges (?1 to ?2, the first in, the second out) are a key alone (its path, and its
// path plus the smallest character) or the keys below it (see kSchema).
constexpr const char* kSqlText[] = {
    "SELECT id, path FROM tree WHERE path = ?1",
    "SELECT path FROM tree WHERE id = ?1",
    "SELECT id, path FROM tree WHERE path >= ?1 AND path < ?2 ORDER BY path LIMIT 1",
    "UPDATE tree SET last = last + 1 WHERE path = '' RETURNING last",
    "INSERT INTO tree(path, id) VALUES(?1, ?2)",
    // The size of a blob comes from the record's header, and one that does not fit in ?3
    // bytes is never read (length() of a blob column leaves its content alone). Data that
    // is no blob (a hand-edited file) counts characters, never more than its bytes: read,
    // it gives its true size.
    "SELECT type, length(data), CASE WHEN length(data) <= ?3 THEN data END"
    " FROM vals WHERE key = ?1 AND name = ?2",
    "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
    " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE key = ?1 AND name = ?2",
    "DELETE FROM vals WHERE key IN (SELECT id FROM tree WHERE path >= ?1 AND path < ?2)",
    "DELETE FROM tree WHERE path >= ?1 AND path < ?2",
    "SELECT name FROM vals WHERE key = ?1 ORDER BY seq",
    "SELECT seq FROM vals WHERE key = ?1 ORDER BY seq",
    "SELECT name, type, data FROM vals WHERE seq = ?1",
    "SELECT parent FROM main.keys WHERE id = ?1",
    "BEGIN",
    "PRAGMA schema_version",
    "COMMIT",
    "BEGIN IMMEDIATE",
    "SAVEPOINT w",
    "RELEASE w",
    "PRAGMA user_version",
};

// The entries of the file's schema, to tell the first hives from other files.
constexpr const char* kSchemaRows =
    "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master ORDER BY type, name";

// The rows of kSchemaRows, one string, or nothing when they cannot be read.
std::optional<std::string> SchemaRows(sqlite3* db, int* rc) {
  sqlite3_stmt* stmt = nullptr;
  if ((*rc = sqlite3_prepare_v2(db, kSchemaRows, -1, &stmt, nullptr)) != SQLITE_OK) return std::nullopt;
  std::string rows;
  while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int column = 0; column < 4; ++column) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      rows.append(text ? text : "").push_back('\x1f');
    }
    rows.push_back('\n');
  }
  sqlite3_finalize(stmt);
  if (*rc != SQLITE_DONE) return std::nullopt;
  *rc = SQLITE_OK;
  return rows;
}

}  // namespace

// A cached statement in use: parameters bound by position, reset when the use ends so
// that no read transaction outlives the call.
class Hive::Use {
 public:
  explicit Use(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Use() { sqlite3_reset(stmt_); }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Use& Int(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Use& Text(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
  }
  Use& Blob(int index, std::span<const BYTE> data) {
    if (data.empty()) {
      sqlite3_bind_zeroblob(stmt_, index, 0);
    } else {
      sqlite3_bind_blob64(stmt_, index, data.data(), data.size(), SQLITE_STATIC);
    }
    return *this;
  }
  int Step() { return sqlite3_step(stmt_); }
  sqlite3_stmt* operator*() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;  // owned by the hive's cache
};

// A read transaction over several statements, ended when it goes out of scope. Inside a
// transaction already open (a write, an import) it does nothing: that one holds the lock.
class Hive::ReadTransaction {
 public:
  explicit ReadTransaction(Hive& hive) : hive_(hive) {}
  ~ReadTransaction() {
    if (end_) Use(end_).Step();
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

  // Call it before preparing the statements: a statement's first compilation reads the
  // tables' definitions, under the lock of this transaction rather than one of its own.
  LSTATUS Begin() {
    for (bool again = false;; again = true) {
      if (LSTATUS rc = hive_.Connect(); rc != ERROR_SUCCESS) return rc;
      if (LSTATUS rc = hive_.StartOuter(); rc != ERROR_SUCCESS) return rc;
      if (!sqlite3_get_autocommit(hive_.db_)) return ERROR_SUCCESS;
      sqlite3_stmt* begin = nullptr;
      sqlite3_stmt* end = nullptr;
      if (LSTATUS rc = hive_.Prepare(kBeginRead, &begin); rc != ERROR_SUCCESS) return rc;
      if (LSTATUS rc = hive_.Prepare(kEndRead, &end); rc != ERROR_SUCCESS) return rc;
      if (int rc = Use(begin).Step(); rc != SQLITE_DONE) return FromSqlite(rc);
      ++hive_.snapshot_;
      // A read of the file's header takes the read lock before any table is read, so that
      // the first compilation's read of the tables' definitions falls under it.
      sqlite3_stmt* lock = nullptr;
      LSTATUS locked = hive_.Prepare(kReadLock, &lock);
      bool stale = false;
      if (locked == ERROR_SUCCESS) {
        Use q(lock);
        if (int rc = q.Step(); rc != SQLITE_ROW) {
          locked = FromSqlite(rc);
        } else if (hive_.HeaderStale(sqlite3_column_int64(*q, 0), again)) {
          stale = true;
        } else if (hive_.old_) {
          locked = hive_.FollowOldHive(sqlite3_column_int64(*q, 0));
        }
      }
      if (locked != ERROR_SUCCESS || stale) Use(end).Step();
      if (locked != ERROR_SUCCESS) return locked;
      if (stale) {
        // What the file is was read from a file that the lock has since rolled back (the
        // journal of a write cut short): it is opened again.
        hive_.Disconnect();
        continue;
      }
      if (hive_.hold_reads_) {
        hive_.held_read_ = true;
      } else {
        end_ = end;
      }
      return ERROR_SUCCESS;
    }
  }

 private:
  Hive& hive_;                   // whose connection
  sqlite3_stmt* end_ = nullptr;  // the COMMIT to run, once BEGIN has run
};

// --- The connection -----------------------------------------------------------------------

Hive& Hive::Get() {
  // Never destroyed: the connection ends with the process (every write has committed by
  // then), which spares a run that only read the cost of closing it.
  static Hive* hive = new Hive;
  return *hive;
}

void Hive::UsePath(std::optional<std::string> path, bool synced) {
  Disconnect();
  hold_reads_ = false;
  override_ = std::move(path);
  synced_ = synced;
  ++generation_;
}

void Hive::Disconnect() {
  for (sqlite3_stmt* stmt : stmts_) sqlite3_finalize(stmt);
  stmts_.clear();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  has_schema_ = false;
  old_ = false;
  migrated_ = false;
  verified_ = false;
  ++snapshot_;
  write_depth_ = 0;
  outer_active_ = false;
  held_read_ = false;
}

LSTATUS Hive::Connect() {
  if (db_) return ERROR_SUCCESS;
  problem_.clear();
  path_ = Path();
  if (path_.empty()) {
    return Fail(ERROR_FILE_NOT_FOUND,
                "There is no place for the hive: neither HOME nor XDG_CONFIG_HOME is set"
                " (VEK_REGISTRY can name its file)");
  }
  struct stat st {};
  if (os::Stat(path_.c_str(), &st) != 0) return FromErrno(errno);
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_BADDB, "is a directory, not a hive file");
  if (!S_ISREG(st.st_mode)) return Fail(ERROR_BADDB, "is not a regular file");
  // The owner's write bit decides, also for root, whom the kernel would let write anyway.
  read_only_ = (st.st_mode & S_IWUSR) == 0;
  // A relative name gets "./" so that it can never be taken for a URI.
  const std::string name = path_[0] == '/' ? path_ : "./" + path_;
  const int flags = (read_only_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  // Only possible before SQLite's first use; later calls change nothing. The layer keeps no
  // memory statistics, which makes each allocation cheaper. The page cache takes memory
  // page by page instead of a bulk allocation of 20 pages that a run reading four or five
  // pages would fault in for nothing. vek's own SQLite takes its memory from the layer.
  UseSqliteMemory();
  static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK &&
                                 sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;
  (void)configured;
  RouteSqliteSystemCalls();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A file that cannot be opened says why in errno: a failing disk is not a refusal.
    const int error = db && (rc & 0xFF) == SQLITE_CANTOPEN ? sqlite3_system_errno(db) : 0;
    sqlite3_close(db);
    return error != 0 ? FromErrno(error) : FromSqlite(rc);
  }
  // Opening reads nothing but the header, and writes nothing: what the file is can be
  // told before anything else is done with it.
  Identity identity = Identity::kBlank;
  bool logged = false;
  LSTATUS known = ReadHeader(db, st.st_size, &identity, &logged);
  if (known == ERROR_SUCCESS && identity == Identity::kForeign) {
    known = Fail(ERROR_FILE_NOT_FOUND, "is not a vek registry hive");
  } else if (known == ERROR_SUCCESS && identity == Identity::kNewer) {
    known = Fail(ERROR_FILE_NOT_FOUND, "was made by a newer version of vek (its schema is newer)");
  }
  if (known != ERROR_SUCCESS) {
    sqlite3_close(db);
    return known;
  }
  // SQLite falls back to reading when the file cannot be opened for writing (a read-only
  // file system, a file of another user).
  if (sqlite3_db_readonly(db, "main") == 1) read_only_ = true;
  db_ = db;
  // The hive keeps a rollback journal, the only kind vek's own SQLite reads: a hive that
  // another tool turned to a write-ahead log is turned back, its log written into it, by
  // the first process that can (not while another holds it open that way).
  if (logged && !read_only_) Exec("PRAGMA journal_mode = DELETE");
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!synced_) Exec("PRAGMA synchronous = OFF");
  static_assert(std::size(kSqlText) == kSqlCount);
  stmts_.assign(kSqlCount, nullptr);
  stamped_ = identity == Identity::kOurs;
  if (identity == Identity::kOld) return UseOldTables();
  if (identity != Identity::kUnstamped) return ERROR_SUCCESS;
  // No stamp: ours only with exactly our tables, or none at all.
  const std::optional<std::string> rows = SchemaRows(db_, &rc);
  if (!rows) {
    Disconnect();
    const int code = rc & 0xFF;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_NOMEM || code == SQLITE_IOERR) {
      return FromSqlite(rc);
    }
  } else if (rows->empty()) {
    return ERROR_SUCCESS;
  } else if (*rows == kOldSchemaMade) {
    return UseOldTables();
  } else {
    Disconnect();
  }
  return Fail(ERROR_FILE_NOT_FOUND, "is not a vek registry hive");
}

// The identity from the file's first bytes, read through the connection's own file
// without SQL (no lock, no statement): a stamped hive costs one read. An empty file
// (`size` 0) is a blank hive; a file with SQLite's header but neither number is
// kUnstamped, for its tables to decide. `logged`: the file keeps a write-ahead log.
LSTATUS Hive::ReadHeader(sqlite3* db, std::int64_t size, Identity* identity, bool* logged) {
  header_cookie_ = 0;
  if (size == 0) {
    *identity = Identity::kBlank;
    return ERROR_SUCCESS;
  }
  sqlite3_file* file = nullptr;
  if (int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file); rc != SQLITE_OK) {
    return FromSqlite(rc);
  }
  unsigned char header[kHeaderBytes];
  const int rc = file->pMethods->xRead(file, header, sizeof header, 0);
  if (rc == SQLITE_IOERR_SHORT_READ) {
    *identity = Identity::kForeign;
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_OK) return FromSqlite(rc);
  auto number = [&header](std::size_t at) {
    return static_cast<std::uint32_t>(header[at]) << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
           header[at + 3];
  };
  header_cookie_ = number(kSchemaCookieAt);
  *logged = header[kWriteVersionAt] == kLogVersion || header[kWriteVersionAt + 1] == kLogVersion;
  if (std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) != 0) {
    *identity = Identity::kForeign;
  } else if (number(kApplicationIdAt) == static_cast<std::uint32_t>(kApplicationId)) {
    const std::uint32_t version = number(kUserVersionAt);
    *identity = version == kSchemaVersion  ? Identity::kOurs
                : version < kSchemaVersion ? Identity::kOld
                                           : Identity::kNewer;
  } else if (number(kApplicationIdAt) == 0 && number(kUserVersionAt) == 0) {
    *identity = Identity::kUnstamped;
  } else {
    *identity = Identity::kForeign;
  }
  return ERROR_SUCCESS;
}

// An old hive is read as it is until its first write.
LSTATUS Hive::UseOldTables() {
  old_ = true;
  old_cookie_ = -1;
  return ERROR_SUCCESS;
}

// The header is read without a lock, and a write cut short leaves a journal that the first
// lock rolls back: until a lock has seen the same schema version, what the header says is
// not taken for what the file is. (On a second look it is: the file changed between.)
bool Hive::HeaderStale(std::int64_t cookie, bool again) {
  if (verified_) return false;
  verified_ = again || cookie == header_cookie_;
  return !verified_;
}

// A write begins with a read of its own when no read has checked the header yet.
LSTATUS Hive::Verify() {
  if (verified_) return ERROR_SUCCESS;
  const bool outer = std::exchange(outer_wanted_, false);
  const bool hold = std::exchange(hold_reads_, false);
  LSTATUS rc = ERROR_SUCCESS;
  {
    ReadTransaction look(*this);
    rc = look.Begin();
  }
  outer_wanted_ = outer;
  hold_reads_ = hold;
  return rc;
}

// Another process may have brought the old hive to the current tables since this one
// looked; a change of the schema's version says when to look again. Called with the
// file's lock held.
LSTATUS Hive::FollowOldHive(std::int64_t cookie) {
  if (cookie == old_cookie_) return ERROR_SUCCESS;
  old_cookie_ = cookie;
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kUserVersion, &stmt); rc != ERROR_SUCCESS) return rc;
  std::int64_t version = 0;
  {
    Use q(stmt);
    const int rc = q.Step();
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    version = sqlite3_column_int64(*q, 0);
  }
  if (version < kSchemaVersion) return ERROR_SUCCESS;
  ForgetTables();
  old_ = false;
  stamped_ = true;
  return ERROR_SUCCESS;
}

// The first write to an old hive copies it into the current tables and stamps it, in
// the write's transaction (just begun, with the write lock): a crash leaves the old hive
// or the new one. Keys edited into a cycle through the root are refused, as their walks
// are, and nothing is changed.
LSTATUS Hive::MigrateOldHive() {
  if (!old_) return ERROR_SUCCESS;
  sqlite3_stmt* lock = nullptr;
  if (LSTATUS rc = Prepare(kReadLock, &lock); rc != ERROR_SUCCESS) return rc;
  std::int64_t cookie = 0;
  {
    Use q(lock);
    if (int rc = q.Step(); rc != SQLITE_ROW) return FromSqlite(rc);
    cookie = sqlite3_column_int64(*q, 0);
  }
  if (LSTATUS rc = FollowOldHive(cookie); rc != ERROR_SUCCESS || !old_) return rc;
  if (LSTATUS rc = CheckNoCycle(kRootKey); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = Exec(kMigration); rc != ERROR_SUCCESS) return rc;
  ForgetTables();
  old_ = false;
  migrated_ = true;
  return Stamp();
}

LSTATUS Hive::Fail(LSTATUS status, std::string problem) {
  problem_ = std::move(problem);
  return status;
}

std::string Hive::Path() const { return override_ ? *override_ : PathFromEnvironment(); }

LSTATUS Hive::MakeHive() {
  if (LSTATUS rc = Connect(); rc != ERROR_FILE_NOT_FOUND) return rc;
  if (path_.empty() || !problem_.empty()) return ERROR_FILE_NOT_FOUND;
  std::string folder;
  if (!MakeFolders(path_, &folder)) {
    const int error = errno;
    return Fail(FromErrno(error),
                "cannot be made: its folder " + folder + " cannot be made (" + std::strerror(error) + ")");
  }
  const int fd = os::Open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const bool mode_set = os::Fchmod(fd, 0600) == 0;
    os::Close(fd);
    if (!mode_set) return FromErrno(errno);
  } else if (errno != EEXIST) {
    return FromErrno(errno);
  }
  return Connect();
}

LSTATUS Hive::Prepare(Sql sql, sqlite3_stmt** out) {
  if (LSTATUS rc = Connect(); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = StartOuter(); rc != ERROR_SUCCESS) return rc;
  if (!stmts_[sql]) {
    // An old hive's statements that read `tree` read the walk of its keys instead.
    const char* text = kSqlText[sql];
    std::string old_text;
    if (old_ && std::strstr(text, "FROM tree")) {
      old_text = std::string(kOldTree) + text;
      text = old_text.c_str();
    }
    const int rc = sqlite3_prepare_v3(db_, text, -1, SQLITE_PREPARE_PERSISTENT, &stmts_[sql], nullptr);
    // Our statements are fixed: the only way for them not to compile is a file without
    // our tables, an empty registry.
    if (rc == SQLITE_ERROR) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_OK) return FromSqlite(rc);
  }
  *out = stmts_[sql];
  return ERROR_SUCCESS;
}

LSTATUS Hive::Exec(const char* sql) { return FromSqlite(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }

// --- Writes and their transactions --------------------------------------------------------

LSTATUS Hive::CheckWritable() {
  if (LSTATUS rc = Connect(); rc != ERROR_SUCCESS) return rc;
  return read_only_ ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// A write starts the transaction (or, inside one, a savepoint) and stamps a file that is
// not yet stamped, so that the stamp and the change commit together.
LSTATUS Hive::BeginWrite() {
  if (LSTATUS rc = CheckWritable(); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = Verify(); rc != ERROR_SUCCESS) return rc;
  EndHeldRead();
  if (LSTATUS rc = StartOuter(); rc != ERROR_SUCCESS) return rc;
  const bool top = write_depth_ == 0 && !outer_active_;
  sqlite3_stmt* begin = nullptr;
  if (LSTATUS rc = Prepare(top ? kBeginWrite : kSavepoint, &begin); rc != ERROR_SUCCESS) return rc;
  if (int rc = Use(begin).Step(); rc != SQLITE_DONE) return FromSqlite(rc);
  ++write_depth_;
  ++snapshot_;
  LSTATUS rc = top ? MigrateOldHive() : ERROR_SUCCESS;
  if (rc == ERROR_SUCCESS && !stamped_) rc = Stamp();
  return rc == ERROR_SUCCESS ? rc : EndWrite(rc);
}

LSTATUS Hive::Stamp() {
  const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
  if (LSTATUS rc = Exec(stamp.c_str()); rc != ERROR_SUCCESS) return rc;
  stamped_ = true;
  return ERROR_SUCCESS;
}

LSTATUS Hive::EndWrite(LSTATUS result) {
  --write_depth_;
  ++snapshot_;
  const bool top = write_depth_ == 0 && !outer_active_;
  if (result == ERROR_SUCCESS) {
    sqlite3_stmt* end = nullptr;
    result = Prepare(top ? kEndRead : kRelease, &end);
    if (result == ERROR_SUCCESS) {
      if (int rc = Use(end).Step(); rc != SQLITE_DONE) result = FromSqlite(rc);
    }
    if (result == ERROR_SUCCESS) {
      if (top) migrated_ = false;
      ++writes_;
      return result;
    }
  }
  if (top) {
    Exec("ROLLBACK");
    ForgetSchema();
  } else {
    Exec("ROLLBACK TO w");
    Exec("RELEASE w");
    stamped_ = false;
  }
  return result;
}

// A rollback may have taken the tables with it (a hive made in the same transaction), so
// the statements compiled against them go, and the tables are looked for again. One that
// undid the copy of an old hive brings the old hive back: it is opened afresh.
void Hive::ForgetSchema() {
  if (migrated_) {
    Disconnect();
    return;
  }
  for (sqlite3_stmt*& stmt : stmts_) {
    sqlite3_finalize(stmt);
    stmt = nullptr;
  }
  has_schema_ = false;
  stamped_ = false;
}

// The statements on the tables, which the change from an old hive to the current tables
// makes stale.
void Hive::ForgetTables() {
  for (int sql = 0; sql < kBeginRead; ++sql) {
    sqlite3_finalize(stmts_[sql]);
    stmts_[sql] = nullptr;
  }
}

void Hive::HoldReads(bool hold) {
  hold_reads_ = hold;
  if (!hold) EndHeldRead();
}

// A write begins a transaction of its own; the snapshot it would otherwise extend could
// not take the write lock while another process's write waits for the snapshot to end.
// The COMMIT that ends a held read was compiled when the read began.
void Hive::EndHeldRead() {
  if (!held_read_) return;
  held_read_ = false;
  if (db_ && !sqlite3_get_autocommit(db_)) Use(stmts_[kEndRead]).Step();
}

void Hive::BeginOuter() { outer_wanted_ = true; }

// The outer transaction takes the write lock before its first statement, a read as much
// as a write: what it reads (a key to delete, a key that is missing) then cannot change
// under it before it writes, as another process's commit would otherwise let happen.
LSTATUS Hive::StartOuter() {
  if (!outer_wanted_ || outer_active_ || read_only_) return ERROR_SUCCESS;
  if (LSTATUS rc = Verify(); rc != ERROR_SUCCESS) return rc;
  EndHeldRead();
  if (LSTATUS rc = Exec("BEGIN IMMEDIATE"); rc != ERROR_SUCCESS) return rc;
  outer_active_ = true;
  ++snapshot_;
  return MigrateOldHive();
}

LSTATUS Hive::CommitOuter() {
  outer_wanted_ = false;
  if (!outer_active_) return ERROR_SUCCESS;
  outer_active_ = false;
  if (LSTATUS rc = Exec("COMMIT"); rc != ERROR_SUCCESS) {
    RollbackOuter();
    return rc;
  }
  migrated_ = false;
  return ERROR_SUCCESS;
}

void Hive::RollbackOuter() {
  outer_wanted_ = false;
  if (db_ && !sqlite3_get_autocommit(db_)) {
    Exec("ROLLBACK");
    ForgetSchema();
  }
  outer_active_ = false;
  held_read_ = false;
  ++writes_;
}

// --- Keys and values ----------------------------------------------------------------------

namespace {

// The path of `names` below the key at `base`.
std::string PathBelow(std::string base, const std::vector<std::string_view>& names) {
  for (std::string_view name : names) base.append(1, '\\').append(name);
  return base;
}

}  // namespace

// The key's path as stored; ERROR_KEY_DELETED when it is gone. The key found last is
// known without a read in the snapshot it was found in (a chain of opens, each below the
// one before, as while keys are open).
LSTATUS Hive::KeyPath(KeyId key, std::string* path) {
  if (found_.id == key && found_.snapshot == snapshot_) {
    if (path) *path = found_.path;
    return ERROR_SUCCESS;
  }
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kPathOf, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  const int rc = q.Int(1, key).Step();
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  if (rc != SQLITE_ROW) return FromSqlite(rc);
  if (path) *path = ColumnText(*q, 0);
  return ERROR_SUCCESS;
}

// The key at `path`: its id and its path as stored. ERROR_FILE_NOT_FOUND when missing.
LSTATUS Hive::FindPath(std::string_view path, KeyId* key, std::string* stored) {
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kFindKey, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  const int rc = q.Text(1, path).Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return FromSqlite(rc);
  *key = sqlite3_column_int64(*q, 0);
  found_ = {*key, std::string(ColumnText(*q, 1)), snapshot_};
  if (stored) *stored = found_.path;
  return ERROR_SUCCESS;
}

LSTATUS Hive::Find(KeyId from, std::string_view path, KeyId* out, std::size_t* levels) {
  std::vector<std::string_view> names;
  if (!SplitPath(path, &names)) return ERROR_FILE_NOT_FOUND;
  *levels = names.size();
  // Both reads see one snapshot, and take the file's lock once.
  ReadTransaction read(*this);
  if (LSTATUS rc = read.Begin(); rc != ERROR_SUCCESS) return rc;
  std::string base;
  if (names.empty() || from != kRootKey) {
    if (LSTATUS rc = KeyPath(from, &base); rc != ERROR_SUCCESS) return rc;
  }
  if (names.empty()) {
    *out = from;
    return ERROR_SUCCESS;
  }
  return FindPath(PathBelow(std::move(base), names), out, nullptr);
}

LSTATUS Hive::Create(KeyId from, std::size_t from_levels, std::string_view path, KeyId* out,
                     std::size_t* levels, bool* created) {
  std::vector<std::string_view> names;
  if (!SplitPath(path, &names)) return ERROR_INVALID_PARAMETER;
  for (std::string_view name : names) {
    if (NameProblem(name, true)) return ERROR_INVALID_PARAMETER;
  }
  if (DepthProblem(from_levels + names.size())) return ERROR_INVALID_PARAMETER;
  *levels = names.size();
  if (LSTATUS rc = MakeHive(); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = BeginWrite(); rc != ERROR_SUCCESS) return rc;
  LSTATUS result = ERROR_SUCCESS;
  if (!has_schema_) {
    result = Exec(kSchema);
    has_schema_ = result == ERROR_SUCCESS;
  }
  *created = false;
  // Each missing key is made below its parent's path as stored, so that every name in a
  // path keeps the spelling of its key.
  std::string stored;
  if (result == ERROR_SUCCESS) result = KeyPath(from, &stored);
  sqlite3_stmt* new_id = nullptr;
  sqlite3_stmt* insert = nullptr;
  if (result == ERROR_SUCCESS) result = Prepare(kNewId, &new_id);
  if (result == ERROR_SUCCESS) result = Prepare(kInsertKey, &insert);
  KeyId key = from;
  for (std::size_t i = 0; result == ERROR_SUCCESS && i < names.size(); ++i) {
    std::string below = stored + '\\';
    below += names[i];
    result = FindPath(below, &key, &stored);
    if (result != ERROR_FILE_NOT_FOUND) continue;
    {
      Use q(new_id);
      const int rc = q.Step();
      if (rc != SQLITE_ROW) {
        result = FromSqlite(rc == SQLITE_DONE ? SQLITE_CORRUPT : rc);
        break;
      }
      key = sqlite3_column_int64(*q, 0);
    }
    Use q(insert);
    const int rc = q.Text(1, below).Int(2, key).Step();
    result = rc == SQLITE_DONE ? ERROR_SUCCESS : FromSqlite(rc);
    stored = std::move(below);
    *created = true;
  }
  result = EndWrite(result);
  if (result == ERROR_SUCCESS) *out = key;
  return result;
}

LSTATUS Hive::ReadValue(KeyId key, std::string_view name, std::size_t room,
                        const std::function<void(DWORD, std::size_t, const BYTE*)>& use) {
  ReadTransaction read(*this);
  if (LSTATUS rc = read.Begin(); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kReadValue, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  const auto most = static_cast<std::int64_t>(std::min<std::size_t>(room, INT64_MAX));
  const int rc = q.Int(1, key).Text(2, name).Int(3, most).Step();
  if (rc == SQLITE_ROW) {
    auto size = static_cast<std::size_t>(sqlite3_column_int64(*q, 1));
    const BYTE* data = nullptr;
    if (sqlite3_column_type(*q, 2) != SQLITE_NULL) {
      data = static_cast<const BYTE*>(sqlite3_column_blob(*q, 2));
      size = static_cast<std::size_t>(sqlite3_column_bytes(*q, 2));
      if (!data && size > 0) return ERROR_OUTOFMEMORY;
      static const BYTE kEmpty = 0;
      if (!data) data = &kEmpty;
      if (size > room) data = nullptr;
    }
    use(static_cast<DWORD>(sqlite3_column_int64(*q, 0)), size, data);
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return FromSqlite(rc);
  const LSTATUS exists = KeyPath(key, nullptr);
  return exists == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : exists;
}

LSTATUS Hive::WriteValue(KeyId key, std::string_view name, DWORD type, std::span<const BYTE> data) {
  if (LSTATUS rc = BeginWrite(); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* stmt = nullptr;
  LSTATUS result = KeyPath(key, nullptr);
  if (result == ERROR_SUCCESS) result = Prepare(kWriteValue, &stmt);
  if (result == ERROR_SUCCESS) {
    Use q(stmt);
    const int rc = q.Int(1, key).Text(2, name).Int(3, type).Blob(4, data).Step();
    if (rc != SQLITE_DONE) result = FromSqlite(rc);
  }
  return EndWrite(result);
}

LSTATUS Hive::DeleteValue(KeyId key, std::string_view name) {
  if (LSTATUS rc = BeginWrite(); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* stmt = nullptr;
  LSTATUS result = KeyPath(key, nullptr);
  if (result == ERROR_SUCCESS) result = Prepare(kDeleteValue, &stmt);
  if (result == ERROR_SUCCESS) {
    Use q(stmt);
    const int rc = q.Int(1, key).Text(2, name).Step();
    if (rc != SQLITE_DONE) {
      result = FromSqlite(rc);
    } else if (sqlite3_changes(db_) == 0) {
      result = ERROR_FILE_NOT_FOUND;
    }
  }
  return EndWrite(result);
}

LSTATUS Hive::DeleteTree(KeyId key, bool keep_key) {
  if (LSTATUS rc = BeginWrite(); rc != ERROR_SUCCESS) return rc;
  std::string path;
  sqlite3_stmt* values = nullptr;
  sqlite3_stmt* keys = nullptr;
  LSTATUS result = KeyPath(key, &path);
  if (result == ERROR_SUCCESS) result = Prepare(kDeleteValuesIn, &values);
  if (result == ERROR_SUCCESS) result = Prepare(kDeleteKeysIn, &keys);
  // The keys below, then the key's values, then (the root is never deleted, only
  // emptied) the key.
  const std::string below = path + '\\';
  const std::string past = path + ']';
  const std::string alone = path + '\x01';
  const struct {
    sqlite3_stmt* stmt;
    const std::string& from;
    const std::string& to;
    bool wanted;
  } steps[] = {{values, below, past, true},
               {keys, below, past, true},
               {values, path, alone, true},
               {keys, path, alone, !keep_key && key != kRootKey}};
  for (const auto& step : steps) {
    if (result != ERROR_SUCCESS || !step.wanted) continue;
    Use q(step.stmt);
    if (int rc = q.Text(1, step.from).Text(2, step.to).Step(); rc != SQLITE_DONE) result = FromSqlite(rc);
  }
  return EndWrite(result);
}

namespace {

LSTATUS CollectNames(sqlite3_stmt* stmt, std::vector<std::string>* names) {
  names->clear();
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return ERROR_SUCCESS;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    names->emplace_back(ColumnText(stmt, 0));
  }
}

}  // namespace

// The subkeys of the key at `path` in name order, each its id and its path as stored: a
// probe of the index per subkey. A subkey sorts before the keys below it, but a sibling
// whose name goes on where the subkey's ends (a character before '\') sorts between
// them: after each subkey, what lies between it and its keys is looked at first, then
// what lies past them (a stack of those ranges still to look at).
LSTATUS Hive::Subkeys(const std::string& path, const std::function<LSTATUS(KeyId, std::string_view)>& visit) {
  sqlite3_stmt* first = nullptr;
  if (LSTATUS rc = Prepare(kFirstKeyIn, &first); rc != ERROR_SUCCESS) return rc;
  const std::size_t names = path.size() + 1;
  std::vector<std::pair<std::string, std::string>> ranges = {{path + '\\', path + ']'}};
  while (!ranges.empty()) {
    auto [from, to] = std::move(ranges.back());
    ranges.pop_back();
    KeyId id = 0;
    std::string found;
    {
      Use q(first);
      const int rc = q.Text(1, from).Text(2, to).Step();
      if (rc == SQLITE_DONE) continue;
      if (rc != SQLITE_ROW) return FromSqlite(rc);
      id = sqlite3_column_int64(*q, 0);
      found = ColumnText(*q, 1);
    }
    // A deeper key whose parent is missing (a hand-edited file) is left out with it.
    const std::string subkey = found.substr(0, found.find('\\', names));
    if (subkey.size() == found.size()) {
      if (LSTATUS rc = visit(id, std::string_view(subkey).substr(names)); rc != ERROR_SUCCESS) {
        return rc;
      }
    }
    ranges.emplace_back(subkey + ']', std::move(to));
    ranges.emplace_back(subkey + '\x01', subkey + '\\');
  }
  return ERROR_SUCCESS;
}

LSTATUS Hive::SubkeyNames(KeyId key, std::vector<std::string>* names) {
  ReadTransaction read(*this);
  if (LSTATUS rc = read.Begin(); rc != ERROR_SUCCESS) return rc;
  std::string path;
  if (LSTATUS rc = KeyPath(key, &path); rc != ERROR_SUCCESS) return rc;
  names->clear();
  return Subkeys(path, [names](KeyId, std::string_view name) {
    names->emplace_back(name);
    return ERROR_SUCCESS;
  });
}

LSTATUS Hive::ValueNames(KeyId key, std::vector<std::string>* names) {
  ReadTransaction read(*this);
  if (LSTATUS rc = read.Begin(); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = KeyPath(key, nullptr); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kValueNames, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  return CollectNames(*q.Int(1, key), names);
}

// --- Walks of a tree ----------------------------------------------------------------------

// In an old hive, a key lies on a cycle when its chain of parents comes back to it; only
// then does a tree below it reach a key twice. The current tables, keyed by the path,
// have no cycles.
LSTATUS Hive::CheckNoCycle(KeyId key) {
  if (!old_) return ERROR_SUCCESS;
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kOldParentOf, &stmt); rc != ERROR_SUCCESS) return rc;
  std::unordered_set<KeyId> seen;
  for (KeyId at = key;;) {
    Use q(stmt);
    const int rc = q.Int(1, at).Step();
    if (rc == SQLITE_DONE) return ERROR_SUCCESS;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    at = sqlite3_column_int64(*q, 0);
    if (at == key) return Fail(ERROR_BADDB, "is damaged: its keys form a cycle");
    if (!seen.insert(at).second) return ERROR_SUCCESS;
  }
}

LSTATUS Hive::Walk(std::string_view path, bool deep, TreeVisitor& visitor) {
  std::vector<std::string_view> names;
  if (!SplitPath(path, &names)) return ERROR_FILE_NOT_FOUND;
  ReadTransaction read(*this);
  if (LSTATUS rc = read.Begin(); rc != ERROR_SUCCESS) return rc;
  KeyId key = 0;
  std::string stored;
  if (LSTATUS rc = FindPath(PathBelow({}, names), &key, &stored); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = CheckNoCycle(key); rc != ERROR_SUCCESS) return rc;
  // Paths are reported without the root's leading backslash.
  if (LSTATUS rc = visitor.Key(std::string_view(stored).substr(stored.empty() ? 0 : 1));
      rc != ERROR_SUCCESS) {
    return rc;
  }
  if (LSTATUS rc = WalkValues(key, visitor); rc != ERROR_SUCCESS) return rc;
  if (deep) return WalkBelow(stored, visitor);
  return Subkeys(stored, [&visitor](KeyId, std::string_view name) { return visitor.Subkey(name); });
}

// The values in the order of creation: their numbers sorted first (a sort of integers
// only), then each row fetched by its number.
LSTATUS Hive::WalkValues(KeyId key, TreeVisitor& visitor) {
  sqlite3_stmt* seqs = nullptr;
  sqlite3_stmt* at = nullptr;
  if (LSTATUS rc = Prepare(kValueSeqs, &seqs); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = Prepare(kValueAt, &at); rc != ERROR_SUCCESS) return rc;
  Use list(seqs);
  list.Int(1, key);
  for (;;) {
    int rc = list.Step();
    if (rc == SQLITE_DONE) return ERROR_SUCCESS;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    Use q(at);
    rc = q.Int(1, sqlite3_column_int64(*list, 0)).Step();
    if (rc != SQLITE_ROW) return FromSqlite(rc == SQLITE_DONE ? SQLITE_CORRUPT : rc);
    const std::string_view name = ColumnText(*q, 0);
    const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(*q, 2));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(*q, 2));
    if (!data && size > 0) return ERROR_OUTOFMEMORY;
    const LSTATUS status = visitor.Value(name, static_cast<DWORD>(sqlite3_column_int64(*q, 1)), {data, size});
    if (status != ERROR_SUCCESS) return status;
  }
}

// Depth first without recursion: one frame per level holds the subkeys still to visit, so
// that a deep tree costs no stack.
LSTATUS Hive::WalkBelow(const std::string& top, TreeVisitor& visitor) {
  struct Frame {
    std::vector<std::pair<KeyId, std::string>> subkeys;  // in name order, their paths
    std::size_t next = 0;                                // the next one to visit
  };
  std::vector<Frame> stack;
  auto enter = [&](const std::string& path) -> LSTATUS {
    Frame frame;
    const LSTATUS rc = Subkeys(path, [&](KeyId id, std::string_view name) {
      frame.subkeys.emplace_back(id, path + '\\' + std::string(name));
      return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS) stack.push_back(std::move(frame));
    return rc;
  };
  if (LSTATUS rc = enter(top); rc != ERROR_SUCCESS) return rc;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.subkeys.size()) {
      stack.pop_back();
      continue;
    }
    const auto [id, path] = std::move(frame.subkeys[frame.next++]);
    if (LSTATUS rc = visitor.Key(std::string_view(path).substr(1)); rc != ERROR_SUCCESS) return rc;
    if (LSTATUS rc = WalkValues(id, visitor); rc != ERROR_SUCCESS) return rc;
    if (LSTATUS rc = enter(path); rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

}  // namespace vek::registry
