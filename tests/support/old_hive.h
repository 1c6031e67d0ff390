// old_hive.h: the tables of a hive as the first versions of vek made them (before hives
// were stamped), for the tests of hives made by those versions.
#pragma once

namespace vek::testing {

// The tables and the root key.
inline constexpr const char* kOldHiveSchema =
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE vals("
    " seq INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, name));"
    "INSERT INTO keys(id, parent, name) VALUES(1, 0, '');";

}  // namespace vek::testing
