// hive_tree.cpp: reading the keys and values of the hive, and applying a .reg file's changes.
#include "hive_tree.h"

#include "key_name.h"
#include "registry/transaction.h"

namespace vekreg {
namespace {

// One change, with `current` the key the values go to.
ImportResult ApplyChange(const RegChange& change, OpenKey& current) {
  using Kind = RegChange::Kind;
  switch (change.kind) {
    case Kind::kCreateKey: {
      // The key before is let go first, so from here on values can only go to the key this change
      // names.
      current.Reset();
      HKEY handle = nullptr;
      const LSTATUS rc = RegCreateKeyExA(HKEY_CURRENT_USER, change.key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                         nullptr, &handle, nullptr);
      current.Reset(handle);
      return {rc};
    }
    case Kind::kDeleteKey: {
      // Leaves no key current: a value that follows a deletion, with no key created in between, is
      // reported as value_without_key.
      current.Reset();
      const LSTATUS rc = RegDeleteTreeA(HKEY_CURRENT_USER, change.key.c_str());
      // The key is already gone, which is what the change asked for.
      if (rc == ERROR_FILE_NOT_FOUND) return {};
      return {rc};
    }
    case Kind::kSetValue:
      // The status is success, but the flag makes ok() false, so Import stops here and reports the
      // line.
      if (!current.get()) return {ERROR_SUCCESS, true};
      return {RegSetValueExA(current.get(), change.name.c_str(), 0, change.type, change.data.data(),
                             static_cast<DWORD>(change.data.size()))};
    case Kind::kDeleteValue: {
      if (!current.get()) return {ERROR_SUCCESS, true};
      const LSTATUS rc = RegDeleteValueA(current.get(), change.name.c_str());
      if (rc == ERROR_FILE_NOT_FOUND) return {};
      return {rc};
    }
  }
  return {ERROR_INVALID_PARAMETER};
}

}  // namespace

void OpenKey::Reset(HKEY key) {
  if (key_) RegCloseKey(key_);
  key_ = key;
}

LSTATUS ReadValue(HKEY key, const std::string& name, DumpedValue* value) {
  value->name = name;
  DWORD size = 0;
  // Without a buffer the call only reports type and size; the second call fetches the bytes.
  LSTATUS rc = RegQueryValueExA(key, name.c_str(), nullptr, &value->type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  value->data.resize(size);
  rc = RegQueryValueExA(key, name.c_str(), nullptr, &value->type, value->data.data(), &size);
  // The second call sets size again, so a value that shrank in between is cut to its new length.
  value->data.resize(size);
  return rc;
}

LSTATUS Values(HKEY key, std::vector<DumpedValue>* values) {
  std::vector<char> name(16384);
  for (DWORD i = 0;; ++i) {
    // Set anew each round because the call overwrites it with the name's length: after a name of 3
    // characters the buffer would otherwise pass for one of 3.
    DWORD chars = static_cast<DWORD>(name.size());
    LSTATUS rc = RegEnumValueA(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
    // Running out of items is the one way this loop ends in success.
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    DumpedValue value;
    rc = ReadValue(key, std::string(name.data(), chars), &value);
    // A value removed since it was listed is left out.
    if (rc == ERROR_SUCCESS) {
      values->push_back(std::move(value));
    } else if (rc != ERROR_FILE_NOT_FOUND) {
      return rc;
    }
  }
}

namespace {

// Keeps what a walk reports.
class Collector : public vek::registry::TreeVisitor {
 public:
  explicit Collector(std::vector<DumpedKey>* out) : out_(out) {}
  LSTATUS Key(std::string_view path) override {
    out_->push_back({FullName(path), {}});
    return ERROR_SUCCESS;
  }
  LSTATUS Value(std::string_view name, DWORD type, std::span<const BYTE> data) override {
    // Values go to the key added last, so the walk must report a key before its values; back() on
    // an empty vector is undefined.
    out_->back().values.push_back({std::string(name), type, {data.begin(), data.end()}});
    return ERROR_SUCCESS;
  }
  LSTATUS Subkey(std::string_view) override { return ERROR_SUCCESS; }

 private:
  std::vector<DumpedKey>* out_;  // the keys so far
};

}  // namespace

// Appends to *out as the walk goes, so after a failure the keys collected up to then are still
// there.
LSTATUS Walk(std::string_view path, bool deep, std::vector<DumpedKey>* out) {
  Collector collector(out);
  return vek::registry::Hive::Get().Walk(path, deep, collector);
}

ImportResult Import(RegReader& reader) {
  // Lives outside the block below, so `current` is closed before Commit runs. Each early return
  // leaves without committing.
  vek::registry::Transaction transaction;
  {
    OpenKey current;
    RegChange change;
    while (reader.Next(&change)) {
      ImportResult result = ApplyChange(change, current);
      if (!result.ok()) {
        result.line = change.line;
        return result;
      }
    }
    // Next returns false both at the end of the file and at an error; only the error line tells
    // them apart.
    if (reader.error_line()) {
      ImportResult result;
      result.bad_file = true;
      result.line = reader.error_line();
      return result;
    }
  }
  // The line stays 0 here, which tells a failed commit from a failed change.
  return {transaction.Commit()};
}

}  // namespace vekreg
