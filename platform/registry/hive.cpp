// hive.cpp: the hive file: where it lives, making it, the connection and its cached
// statements, transactions, and the key and value operations over the two tables.
#include "registry/hive.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vek::registry {

namespace {

// How long a writer or reader waits for another process's lock before giving up.
constexpr int kBusyTimeoutMs = 5000;
// The longest name of one key, in bytes.
constexpr std::size_t kMaxKeyName = 255;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    " seq INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, name));"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, 0, '');";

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

// Makes each missing folder on the way to `file`, mode 0700.
bool MakeFolders(const std::string& file) {
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
       slash = file.find('/', slash + 1)) {
    const std::string folder = file.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) == 0) {
      if (chmod(folder.c_str(), 0700) != 0) return false;
    } else if (errno != EEXIST) {
      return false;
    }
  }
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

}  // namespace

enum Hive::Sql : int {
  kFindKey,
  kInsertKey,
  kKeyExists,
  kReadValue,
  kWriteValue,
  kDeleteValue,
  kDeleteTreeValues,
  kDeleteTreeKeys,
  kSubkeyNames,
  kValueNames,
  kBeginRead,
  kEndRead,
  kSqlCount
};

namespace {

constexpr const char* kSqlText[] = {
    "SELECT id FROM keys WHERE parent = ?1 AND name = ?2",
    "INSERT INTO keys(parent, name) VALUES(?1, ?2)",
    "SELECT 1 FROM keys WHERE id = ?1",
    "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2",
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
    "BEGIN",
    "COMMIT",
};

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

  LSTATUS Begin() {
    if (!sqlite3_get_autocommit(hive_.db_)) return ERROR_SUCCESS;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* end = nullptr;
    if (LSTATUS rc = hive_.Prepare(kBeginRead, &begin); rc != ERROR_SUCCESS) return rc;
    if (LSTATUS rc = hive_.Prepare(kEndRead, &end); rc != ERROR_SUCCESS) return rc;
    if (int rc = Use(begin).Step(); rc != SQLITE_DONE) return FromSqlite(rc);
    end_ = end;
    return ERROR_SUCCESS;
  }

 private:
  Hive& hive_;                    // whose connection
  sqlite3_stmt* end_ = nullptr;   // the COMMIT to run, once BEGIN has run
};

Hive& Hive::Get() {
  // Never destroyed: the connection ends with the process (every write has committed by
  // then), which spares a run that only read the cost of closing it.
  static Hive* hive = new Hive;
  return *hive;
}

Hive::~Hive() { Disconnect(); }

void Hive::UsePath(std::optional<std::string> path) {
  Disconnect();
  override_ = std::move(path);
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
}

std::string Hive::Path() const { return override_ ? *override_ : PathFromEnvironment(); }

LSTATUS Hive::Connect() {
  if (db_) return ERROR_SUCCESS;
  path_ = Path();
  if (path_.empty()) return ERROR_FILE_NOT_FOUND;
  struct stat st{};
  if (stat(path_.c_str(), &st) != 0) return FromErrno(errno);
  if (!S_ISREG(st.st_mode)) return ERROR_BADDB;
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
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return FromSqlite(rc);
  }
  // SQLite falls back to reading when the file cannot be opened for writing (a read-only
  // file system, a file of another user).
  if (sqlite3_db_readonly(db, "main") == 1) readOnly_ = true;
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  db_ = db;
  static_assert(std::size(kSqlText) == kSqlCount);
  stmts_.assign(kSqlCount, nullptr);
  return ERROR_SUCCESS;
}

LSTATUS Hive::MakeHive() {
  if (LSTATUS rc = Connect(); rc != ERROR_FILE_NOT_FOUND) return rc;
  if (path_.empty()) return ERROR_FILE_NOT_FOUND;
  if (!MakeFolders(path_)) return FromErrno(errno);
  const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const bool modeSet = fchmod(fd, 0600) == 0;
    close(fd);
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

LSTATUS Hive::CheckWritable() {
  if (LSTATUS rc = Connect(); rc != ERROR_SUCCESS) return rc;
  return readOnly_ ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

LSTATUS Hive::BeginWrite() {
  if (LSTATUS rc = CheckWritable(); rc != ERROR_SUCCESS) return rc;
  if (LSTATUS rc = StartOuter(); rc != ERROR_SUCCESS) return rc;
  const bool top = writeDepth_ == 0 && !outerActive_;
  if (LSTATUS rc = Exec(top ? "BEGIN IMMEDIATE" : "SAVEPOINT w"); rc != ERROR_SUCCESS) return rc;
  ++writeDepth_;
  return ERROR_SUCCESS;
}

LSTATUS Hive::EndWrite(LSTATUS result) {
  --writeDepth_;
  const bool top = writeDepth_ == 0 && !outerActive_;
  if (result == ERROR_SUCCESS) {
    result = Exec(top ? "COMMIT" : "RELEASE w");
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
}

void Hive::BeginOuter() { outerWanted_ = true; }

// The outer transaction takes the write lock before its first statement, a read as much
// as a write: what it reads (a key to delete, a key that is missing) then cannot change
// under it before it writes, as another process's commit would otherwise let happen.
LSTATUS Hive::StartOuter() {
  if (!outerWanted_ || outerActive_ || readOnly_) return ERROR_SUCCESS;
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
  ++writes_;
}

LSTATUS Hive::KeyExists(KeyId key) {
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kKeyExists, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  const int rc = q.Int(1, key).Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : FromSqlite(rc);
}

LSTATUS Hive::Find(KeyId from, std::string_view path, KeyId* out) {
  std::vector<std::string_view> names;
  if (!SplitPath(path, &names)) return ERROR_FILE_NOT_FOUND;
  if (names.empty()) {
    if (LSTATUS rc = KeyExists(from); rc != ERROR_SUCCESS) return rc;
    *out = from;
    return ERROR_SUCCESS;
  }
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kFindKey, &stmt); rc != ERROR_SUCCESS) return rc;
  // The whole walk reads one snapshot, and takes the file's lock once rather than once per
  // name (outside a transaction each statement is one of its own).
  ReadTransaction read(*this);
  if (LSTATUS rc = read.Begin(); rc != ERROR_SUCCESS) return rc;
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

LSTATUS Hive::Create(KeyId from, std::string_view path, KeyId* out, bool* created) {
  std::vector<std::string_view> names;
  if (!SplitPath(path, &names)) return ERROR_INVALID_PARAMETER;
  for (std::string_view name : names) {
    if (name.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
  }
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

LSTATUS Hive::ReadValue(KeyId key, std::string_view name,
                        const std::function<void(DWORD, std::span<const BYTE>)>& use) {
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kReadValue, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  const int rc = q.Int(1, key).Text(2, name).Step();
  if (rc == SQLITE_ROW) {
    const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(*q, 1));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(*q, 1));
    use(static_cast<DWORD>(sqlite3_column_int64(*q, 0)), {data, data ? size : 0});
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
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    names->emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
  }
}

}  // namespace

LSTATUS Hive::SubkeyNames(KeyId key, std::vector<std::string>* names) {
  if (LSTATUS rc = KeyExists(key); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kSubkeyNames, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  return CollectNames(*q.Int(1, key), names);
}

LSTATUS Hive::ValueNames(KeyId key, std::vector<std::string>* names) {
  if (LSTATUS rc = KeyExists(key); rc != ERROR_SUCCESS) return rc;
  sqlite3_stmt* stmt = nullptr;
  if (LSTATUS rc = Prepare(kValueNames, &stmt); rc != ERROR_SUCCESS) return rc;
  Use q(stmt);
  return CollectNames(*q.Int(1, key), names);
}

}  // namespace vek::registry
