// hive_tree.h: the hive as a tree of keys read back through the registry (the Reg*
// functions, and the hive's walk for whole trees), and a .reg file's changes applied to it
// in one transaction as they are read. Failures come back as the status of the registry
// call that failed, for the command line and the fuzz targets to judge alike.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "reg_file.h"
#include "reg_writer.h"

namespace vekreg {

// An open key, closed when it goes out of scope.
class OpenKey {
 public:
  explicit OpenKey(HKEY key = nullptr) : key_(key) {}
  ~OpenKey() { Reset(); }
  // Closes the key held so far and holds `key` instead.
  void Reset(HKEY key = nullptr);
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;  // the handle
};

// ---- Reading a key tree ----

// The value `name` of `key` into *value; ERROR_FILE_NOT_FOUND when the key has no such value.
LSTATUS ReadValue(HKEY key, const std::string& name, DumpedValue* value);

// Every value of `key`, in the order the hive lists them.
LSTATUS Values(HKEY key, std::vector<DumpedValue>* values);

// The key at `path` below HKEY_CURRENT_USER and, with `deep`, every key below it, depth
// first, subkeys in name order, appended to *out by their full names as stored.
LSTATUS Walk(std::string_view path, bool deep, std::vector<DumpedKey>* out);

// ---- Importing ----

// How an import ended. On a failure nothing of it is left in the hive.
struct ImportResult {
  LSTATUS status = ERROR_SUCCESS;  // the failing Reg* call's status, or the commit's
  bool value_without_key = false;  // a value came where no key was open
  bool bad_file = false;           // the file has an error (reader.error() says which)
  int line = 0;                    // the failing change's line (0: none, or the commit failed)

  bool ok() const { return status == ERROR_SUCCESS && !value_without_key && !bad_file; }
};

// Applies the file's changes in one transaction as `reader` reads them: keys are made or
// removed from HKEY_CURRENT_USER, values go to the key named last, removing what is not
// there is no error. Stops at the first change that fails or the first error in the file.
// Every key it opens is closed again.
ImportResult Import(RegReader& reader);

}  // namespace vekreg
