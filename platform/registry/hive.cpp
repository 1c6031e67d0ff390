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

#include "kernel/system_calls.h"
#include "registry/limits.h"
#include "registry/sqlite_system_calls.h"

namespace vek::registry {

// --- The file: its format, its place, what its errors mean --------------------------------

namespace {

// How long a writer or reader waits for another process's lock before giving up.
constexpr int kBusyTimeoutMs = 5000;
// The file's identity: PRAGMA application_id ("VekR") and user_version.
constexpr std::int32_t kApplicationId = 0x56656B52;
constexpr int kSchemaVersion = 1;

// The two tables, as CREATE TABLE takes them and as sqlite_master keeps them after
// "CREATE TABLE ".
#define VEK_KEYS_TABLE                       \
  "keys("                                    \
  " id INTEGER PRIMARY KEY AUTOINCREMENT,"   \
  " parent INTEGER NOT NULL,"                \
  " name TEXT NOT NULL COLLATE NOCASE,"      \
  " UNIQUE(parent, name))"
#define VEK_VALS_TABLE                       \
  "vals("                                    \
  " seq INTEGER PRIMARY KEY,"                \
  " key INTEGER NOT NULL,"                   \
  " name TEXT NOT NULL COLLATE NOCASE,"      \
  " type INTEGER NOT NULL,"                  \
  " data BLOB NOT NULL,"                     \
  " UNIQUE(key, name))"

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS " VEK_KEYS_TABLE ";"
    "CREATE TABLE IF NOT EXISTS " VEK_VALS_TABLE ";"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, 0, '');";

// What kSchemaRows lists for a file made by kSchema: type, name, table and SQL of each
// entry, each field ended by 0x1F and each row by a line feed.
constexpr const char* kSchemaMade =
    "index\x1fsqlite_autoindex_keys_1\x1fkeys\x1f\x1f\n"
    "index\x1fsqlite_autoindex_vals_1\x1fvals\x1f\x1f\n"
    "table\x1fkeys\x1fkeys\x1f" "CREATE TABLE " VEK_KEYS_TABLE "\x1f\n"
    "table\x1fsqlite_sequence\x1fsqlite_sequence\x1f" "CREATE TABLE sqlite_sequence(name,seq)\x1f\n"
    "table\x1fvals\x1fvals\x1f" "CREATE TABLE " VEK_VALS_TABLE "\x1f\n";
#undef VEK_KEYS_TABLE
#undef VEK_VALS_TABLE

// The file's header: where SQLite keeps user_version and application_id (big-endian).
constexpr std::size_t kHeaderBytes = 100;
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
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
       slash = file.find('/', slash + 1)) {
    *failed = file.substr(0, slash);
    struct stat st{};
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

enum Hive::Sql : int {
  kFindKey,
  kFindStored,
  kInsertKey,
  kKeyExists,
  kReadValue,
  kWriteValue,
  kDeleteValue,
  kDeleteTreeValues,
  kDeleteTreeKeys,
  kSubkeyNames,
  kValueNames,
  kParentOf,
  kChildren,
  kValueSeqs,
  kValueAt,
  kBeginRead,
  kReadLock,
  kEndRead,
  kBeginWrite,
  kSavepoint,
  kRelease,
  kSqlCount
};

// What a file is: ours (stamped), a hive of ours from before the stamp, an empty
// database, a newer hive of ours, or something else.
enum class Hive::Identity { kOurs, kUnstamped, kBlank, kNewer, kForeign };

namespace {

constexpr const char* kSqlText[] = {
    "SELECT id FROM keys WHERE parent = ?1 AND name = ?2",
    "SELECT id, name FROM keys WHERE parent = ?1 AND name = ?2",
    "INSERT INTO keys(parent, name) VALUES(?1, ?2)",
    "SELECT 1 FROM keys WHERE id = ?1",
    // The size of a blob comes from the record's header, and one that does not fit in ?3
    // bytes is never read (length() of a blob column leaves its content alone). Data that
    // is no blob (a hand-edited file) counts characters, never more than its bytes: read,
    // it gives its true size.
    "SELECT type, length(data), CASE WHEN length(data) <= ?3 THEN data END"
    " FROM vals WHERE key = ?1 AND name = ?2",
    "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
    " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE key = ?1 AND name = ?2",
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
    " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
    " DELETE FROM vals WHERE key IN tree",
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
    " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
    " DELETE FROM keys WHERE id IN tree AND id <> ?2",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY name",
    "SELECT name FROM vals WHERE key = ?1 ORDER BY seq",
    "SELECT parent FROM keys WHERE id = ?1",
    "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY name",
    "SELECT seq FROM vals WHERE key = ?1 ORDER BY seq",
    "SELECT name, type, data FROM vals WHERE seq = ?1",
    "BEGIN",
    "PRAGMA schema_version",
    "COMMIT",
    "BEGIN IMMEDIATE",
    "SAVEPOINT w",
    "RELEASE w",
};

// The tables of a hive as the first versions made them, before the file was stamped.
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
    if (LSTATUS rc = hive_.Connect(); rc != ERROR_SUCCESS) return rc;
    if (LSTATUS rc = hive_.StartOuter(); rc != ERROR_SUCCESS) return rc;
    if (!sqlite3_get_autocommit(hive_.db_)) return ERROR_SUCCESS;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* end = nullptr;
    if (LSTATUS rc = hive_.Prepare(kBeginRead, &begin); rc != ERROR_SUCCESS) return rc;
    if (LSTATUS rc = hive_.Prepare(kEndRead, &end); rc != ERROR_SUCCESS) return rc;
    if (int rc = Use(begin).Step(); rc != SQLITE_DONE) return FromSqlite(rc);
    // A read of the file's header takes the read lock before any table is read, so that
    // the first compilation's read of the tables' definitions falls under it.
    sqlite3_stmt* lock = nullptr;
    LSTATUS locked = hive_.Prepare(kReadLock, &lock);
    if (locked == ERROR_SUCCESS) {
      if (int rc = Use(lock).Step(); rc != SQLITE_ROW) locked = FromSqlite(rc);
    }
    if (locked != ERROR_SUCCESS) {
      Use(end).Step();
      return locked;
    }
    if (hive_.holdReads_) {
      hive_.heldRead_ = true;
    } else {
      end_ = end;
    }
    return ERROR_SUCCESS;
  }

 private:
  Hive& hive_;                    // whose connection
  sqlite3_stmt* end_ = nullptr;   // the COMMIT to run, once BEGIN has run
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
  holdReads_ = false;
  override_ = std::move(path);
  synced_ = synced;
  ++generation_;
}

void Hive::Disconnect() {
  for (sqlite3_stmt* stmt : stmts_) sqlite3_finalize(stmt);
  stmts_.clear();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  hasSchema_ = false;
  writeDepth_ = 0;
  outerActive_ = false;
  heldRead_ = false;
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
  struct stat st{};
  if (os::Stat(path_.c_str(), &st) != 0) return FromErrno(errno);
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_BADDB, "is a directory, not a hive file");
  if (!S_ISREG(st.st_mode)) return Fail(ERROR_BADDB, "is not a regular file");
  // The owner's write bit decides, also for root, whom the kernel would let write anyway.
  readOnly_ = (st.st_mode & S_IWUSR) == 0;
  // A relative name gets "./" so that it can never be taken for a URI.
  const std::string name = path_[0] == '/' ? path_ : "./" + path_;
  const int flags =
      (readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  // Only possible before SQLite's first use; later calls change nothing. The layer keeps no
  // memory statistics, which makes each allocation cheaper. The page cache takes memory
  // page by page instead of a bulk allocation of 20 pages that a run reading four or five
  // pages would fault in for nothing.
  static const bool configured =
      sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK &&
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
  LSTATUS known = ReadHeader(db, st.st_size, &identity);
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
  if (sqlite3_db_readonly(db, "main") == 1) readOnly_ = true;
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  db_ = db;
  if (!synced_) Exec("PRAGMA synchronous = OFF");
  static_assert(std::size(kSqlText) == kSqlCount);
  stmts_.assign(kSqlCount, nullptr);
  stamped_ = identity == Identity::kOurs;
  if (identity != Identity::kUnstamped) return ERROR_SUCCESS;
  // No stamp: ours only with exactly our tables, or none at all.
  const std::optional<std::string> rows = SchemaRows(db_, &rc);
  if (!rows) {
    Disconnect();
    const int code = rc & 0xFF;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_NOMEM || code == SQLITE_IOERR) {
      return FromSqlite(rc);
    }
  } else if (rows->empty() || *rows == kSchemaMade) {
    return ERROR_SUCCESS;
  } else {
    Disconnect();
  }
  return Fail(ERROR_FILE_NOT_FOUND, "is not a vek registry hive");
}

// The identity from the file's first bytes, read through the connection's own file
// without SQL (no lock, no statement): a stamped hive costs one read. An empty file
// (`size` 0) is a blank hive; a file with SQLite's header but neither number is
// kUnstamped, for its tables to decide.
LSTATUS Hive::ReadHeader(sqlite3* db, std::int64_t size, Identity* identity) {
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
    return static_cast<std::uint32_t>(header[at]) << 24 | header[at + 1] << 16 |
           header[at + 2] << 8 | header[at + 3];
  };
  if (std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) != 0) {
    *identity = Identity::kForeign;
  } else if (number(kApplicationIdAt) == static_cast<std::uint32_t>(kApplicationId)) {
    *identity = number(kUserVersionAt) <= kSchemaVersion ? Identity::kOurs : Identity::kNewer;
  } else if (number(kApplicationIdAt) == 0 && number(kUserVersionAt) == 0) {
    *identity = Identity::kUnstamped;
  } else {
    *identity = Identity::kForeign;
  }
  return ERROR_SUCCESS;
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
    return Fail(FromErrno(error), "cannot be made: its folder " + folder + " cannot be made (" +
                                      std::strerror(error) + ")");
  }
  const int fd = os::Open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const bool modeSet = os::Fchmod(fd, 0600) == 0;
    os::Close(fd);
    if (!modeSet) return FromErrno(errno);
  } else if (errno != EEXIST) {
    return FromErrno(errno);
  }
  return Connect();
}

LSTATUS Hive::Prepare(Sql sql, sqlite3_stmt** out) {
  if (LSTATUS rc = Connect(); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = StartOuter(); rc != ERROR_SUCCESS) return rc;
  if (!stmts_[sql]) {
    const int rc = sqlite3_prepare_v3(db_, kSqlText[sql], -1, SQLITE_PREPARE_PERSISTENT,
                                      &stmts_[sql], nullptr);
    // Our statements are fixed: the only way for them not to compile is a file without
    // our tables, an empty registry.
    if (rc == SQLITE_ERROR) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_OK) return FromSqlite(rc);
  }
  *out = stmts_[sql];
  return ERROR_SUCCESS;
}

LSTATUS Hive::Exec(const char* sql) {
  return FromSqlite(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

// --- Writes and their transactions --------------------------------------------------------

LSTATUS Hive::CheckWritable() {
  if (LSTATUS rc = Connect(); rc != ERROR_SUCCESS) return rc;
  return readOnly_ ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// A write starts the transaction (or, inside one, a savepoint) and stamps a file that is
// not yet stamped, so that the stamp and the change commit together.
LSTATUS Hive::BeginWrite() {
  if (LSTATUS rc = CheckWritable(); rc != ERROR_SUCCESS) return rc;
  EndHeldRead();
  if (LSTATUS rc = StartOuter(); rc != ERROR_SUCCESS) return rc;
  const bool top = writeDepth_ == 0 && !outerActive_;
  sqlite3_stmt* begin = nullptr;
  if (LSTATUS rc = Prepare(top ? kBeginWrite : kSavepoint, &begin); rc != ERROR_SUCCESS) return rc;
  if (int rc = Use(begin).Step(); rc != SQLITE_DONE) return FromSqlite(rc);
  ++writeDepth_;
  if (!stamped_) {
    const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (LSTATUS rc = Exec(stamp.c_str()); rc != ERROR_SUCCESS) return EndWrite(rc);
    stamped_ = true;
  }
  return ERROR_SUCCESS;
}

LSTATUS Hive::EndWrite(LSTATUS result) {
  --writeDepth_;
  const bool top = writeDepth_ == 0 && !outerActive_;
  if (result == ERROR_SUCCESS) {
    sqlite3_stmt* end = nullptr;
    result = Prepare(top ? kEndRead : kRelease, &end);
    if (result == ERROR_SUCCESS) {
      if (int rc = Use(end).Step(); rc != SQLITE_DONE) result = FromSqlite(rc);
    }
    if (result == ERROR_SUCCESS) {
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
// the statements compiled against them go, and the tables are looked for again.
void Hive::ForgetSchema() {
  for (sqlite3_stmt*& stmt : stmts_) {
    sqlite3_finalize(stmt);
    stmt = nullptr;
  }
  hasSchema_ = false;
  stamped_ = false;
}

void Hive::HoldReads(bool hold) {
  holdReads_ = hold;
  if (!hold) EndHeldRead();
}

// A write begins a transaction of its own; the snapshot it would otherwise extend could
// not take the write lock while another process's write waits for the snapshot to end.
void Hive::EndHeldRead() {
  if (!heldRead_) return;
  heldRead_ = false;
  if (db_ && !sqlite3_get_autocommit(db_)) Exec("COMMIT");
}

void Hive::BeginOuter() { outerWanted_ = true; }

// The outer transaction takes the write lock before its first statement, a read as much
// as a write: what it reads (a key to delete, a key that is missing) then cannot change
// under it before it writes, as another process's commit would otherwise let happen.
LSTATUS Hive::StartOuter() {
  if (!outerWanted_ || outerActive_ || readOnly_) return ERROR_SUCCESS;
  EndHeldRead();
  if (LSTATUS rc = Exec("BEGIN IMMEDIATE"); rc != ERROR_SUCCESS) return rc;
  outerActive_ = true;
  return ERROR_SUCCESS;
}

LSTATUS Hive::CommitOuter() {
  outerWanted_ = false;
  if (!outerActive_) return ERROR_SUCCESS;
  outerActive_ = false;
  if (LSTATUS rc = Exec("COMMIT"); rc != ERROR_SUCCESS) {
    RollbackOuter();
    return rc;
  }
  return ERROR_SUCCESS;
}

void Hive::RollbackOuter() {
  outerWanted_ = false;
  if (db_ && !sqlite3_get_autocommit(db_)) {
    Exec("ROLLBACK");
    ForgetSchema();
  }
  outerActive_ = false;
  heldRead_ = false;
  ++writes_;
}

// --- Keys and values ----------------------------------------------------------------------

LSTATUS Hive::KeyExists(KeyId key) {
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kKeyExists, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  const int rc = q.Int(1, key).Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : FromSqlite(rc);
}

LSTATUS Hive::Find(KeyId from, std::string_view path, KeyId* out, std::size_t* levels) {
  std::vector<std::string_view> names;
  if (!SplitPath(path, &names)) return ERROR_FILE_NOT_FOUND;
  *levels = names.size();
  // The whole walk reads one snapshot, and takes the file's lock once rather than once per
  // name (outside a transaction each statement is one of its own).
  ReadTransaction read(*this);
  if (LSTATUS rc = read.Begin(); rc != ERROR_SUCCESS) return rc;
  if (names.empty()) {
    if (LSTATUS rc = KeyExists(from); rc != ERROR_SUCCESS) return rc;
    *out = from;
    return ERROR_SUCCESS;
  }
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kFindKey, &stmt); rc != ERROR_SUCCESS) return rc;
  KeyId key = from;
  for (std::string_view name : names) {
    Use q(stmt);
    const int rc = q.Int(1, key).Text(2, name).Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    key = sqlite3_column_int64(*q, 0);
  }
  *out = key;
  return ERROR_SUCCESS;
}

LSTATUS Hive::Create(KeyId from, std::size_t fromLevels, std::string_view path, KeyId* out,
                     std::size_t* levels, bool* created) {
  std::vector<std::string_view> names;
  if (!SplitPath(path, &names)) return ERROR_INVALID_PARAMETER;
  for (std::string_view name : names) {
    if (NameProblem(name, true)) return ERROR_INVALID_PARAMETER;
  }
  if (DepthProblem(fromLevels + names.size())) return ERROR_INVALID_PARAMETER;
  *levels = names.size();
  if (LSTATUS rc = MakeHive(); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = BeginWrite(); rc != ERROR_SUCCESS) return rc;
  LSTATUS result = ERROR_SUCCESS;
  if (!hasSchema_) {
    result = Exec(kSchema);
    hasSchema_ = result == ERROR_SUCCESS;
  }
  *created = false;
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* insert = nullptr;
  if (result == ERROR_SUCCESS) result = KeyExists(from);
  if (result == ERROR_SUCCESS) result = Prepare(kFindKey, &find);
  if (result == ERROR_SUCCESS) result = Prepare(kInsertKey, &insert);
  KeyId key = from;
  for (std::size_t i = 0; result == ERROR_SUCCESS && i < names.size(); ++i) {
    {
      Use q(find);
      const int rc = q.Int(1, key).Text(2, names[i]).Step();
      if (rc == SQLITE_ROW) {
        key = sqlite3_column_int64(*q, 0);
        continue;
      }
      if (rc != SQLITE_DONE) {
        result = FromSqlite(rc);
        break;
      }
    }
    Use q(insert);
    const int rc = q.Int(1, key).Text(2, names[i]).Step();
    if (rc != SQLITE_DONE) {
      result = FromSqlite(rc);
      break;
    }
    key = sqlite3_last_insert_rowid(db_);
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
  const LSTATUS exists = KeyExists(key);
  return exists == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : exists;
}

LSTATUS Hive::WriteValue(KeyId key, std::string_view name, DWORD type,
                         std::span<const BYTE> data) {
  if (LSTATUS rc = BeginWrite(); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* stmt = nullptr;
  LSTATUS result = KeyExists(key);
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
  LSTATUS result = KeyExists(key);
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

LSTATUS Hive::DeleteTree(KeyId key, bool keepKey) {
  if (LSTATUS rc = BeginWrite(); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* values = nullptr;
  sqlite3_stmt* keys = nullptr;
  LSTATUS result = KeyExists(key);
  if (result == ERROR_SUCCESS) result = CheckNoCycle(key);
  if (result == ERROR_SUCCESS) result = Prepare(kDeleteTreeValues, &values);
  if (result == ERROR_SUCCESS) result = Prepare(kDeleteTreeKeys, &keys);
  if (result == ERROR_SUCCESS) {
    Use q(values);
    if (int rc = q.Int(1, key).Step(); rc != SQLITE_DONE) result = FromSqlite(rc);
  }
  if (result == ERROR_SUCCESS) {
    Use q(keys);
    // The root is never deleted, only emptied.
    const KeyId kept = keepKey || key == kRootKey ? key : 0;
    if (int rc = q.Int(1, key).Int(2, kept).Step(); rc != SQLITE_DONE) result = FromSqlite(rc);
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

LSTATUS Hive::SubkeyNames(KeyId key, std::vector<std::string>* names) {
  ReadTransaction read(*this);
  if (LSTATUS rc = read.Begin(); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = KeyExists(key); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kSubkeyNames, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  return CollectNames(*q.Int(1, key), names);
}

LSTATUS Hive::ValueNames(KeyId key, std::vector<std::string>* names) {
  ReadTransaction read(*this);
  if (LSTATUS rc = read.Begin(); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = KeyExists(key); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kValueNames, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  return CollectNames(*q.Int(1, key), names);
}


// --- Walks of a tree ----------------------------------------------------------------------

// A key lies on a cycle when its chain of parents comes back to it; only then does a tree
// below it reach a key twice (every other key has one way up, to the key).
LSTATUS Hive::CheckNoCycle(KeyId key) {
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kParentOf, &stmt); rc != ERROR_SUCCESS) return rc;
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
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* children = nullptr;
  if (LSTATUS rc = Prepare(kFindStored, &find); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = Prepare(kChildren, &children); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = KeyExists(kRootKey); rc != ERROR_SUCCESS) {
    return rc == ERROR_KEY_DELETED ? ERROR_FILE_NOT_FOUND : rc;
  }
  KeyId key = kRootKey;
  std::string stored;
  for (std::string_view name : names) {
    Use q(find);
    const int rc = q.Int(1, key).Text(2, name).Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    key = sqlite3_column_int64(*q, 0);
    if (!stored.empty()) stored += '\\';
    stored += ColumnText(*q, 1);
  }
  if (LSTATUS rc = CheckNoCycle(key); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = visitor.Key(stored); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = WalkValues(key, visitor); rc != ERROR_SUCCESS) return rc;
  if (deep) return WalkBelow(key, stored, visitor);
  Use q(children);
  q.Int(1, key);
  for (;;) {
    const int rc = q.Step();
    if (rc == SQLITE_DONE) return ERROR_SUCCESS;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    if (LSTATUS status = visitor.Subkey(ColumnText(*q, 1)); status != ERROR_SUCCESS) return status;
  }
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
    const LSTATUS status =
        visitor.Value(name, static_cast<DWORD>(sqlite3_column_int64(*q, 1)), {data, size});
    if (status != ERROR_SUCCESS) return status;
  }
}

// Depth first without recursion: one frame per level holds the subkeys still to visit, and
// `path` grows and shrinks with the walk, so that a deep tree costs no stack and no copy
// of the path per level.
LSTATUS Hive::WalkBelow(KeyId top, std::string& path, TreeVisitor& visitor) {
  sqlite3_stmt* children = nullptr;
  if (LSTATUS rc = Prepare(kChildren, &children); rc != ERROR_SUCCESS) return rc;
  struct Frame {
    std::vector<std::pair<KeyId, std::string>> subkeys;  // in name order
    std::size_t next = 0;                                // the next one to visit
    std::size_t pathLength = 0;                          // the path of the frame's key
  };
  std::vector<Frame> stack;
  auto enter = [&](KeyId key) -> LSTATUS {
    Frame frame;
    frame.pathLength = path.size();
    Use q(children);
    q.Int(1, key);
    for (;;) {
      const int rc = q.Step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return FromSqlite(rc);
      frame.subkeys.emplace_back(sqlite3_column_int64(*q, 0), std::string(ColumnText(*q, 1)));
    }
    stack.push_back(std::move(frame));
    return ERROR_SUCCESS;
  };
  if (LSTATUS rc = enter(top); rc != ERROR_SUCCESS) return rc;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    path.resize(frame.pathLength);
    if (frame.next == frame.subkeys.size()) {
      stack.pop_back();
      continue;
    }
    const auto& [key, name] = frame.subkeys[frame.next++];
    const KeyId id = key;
    if (!path.empty()) path += '\\';
    path += name;
    if (LSTATUS rc = visitor.Key(path); rc != ERROR_SUCCESS) return rc;
    if (LSTATUS rc = WalkValues(id, visitor); rc != ERROR_SUCCESS) return rc;
    if (LSTATUS rc = enter(id); rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

}  // namespace vek::registry
