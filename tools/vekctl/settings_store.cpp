// settings_store.cpp: reading values and the list of entries, and the changes vekctl
// makes, each inside one vek::registry::Transaction.
//
// Divided into: messages; keys and values; the changes.
#include "settings_store.h"

#include <climits>

#include "failure.h"
#include "registry/hive.h"
#include "registry/transaction.h"
#include "run/settings.h"

namespace vekctl {
namespace {

// ---- Messages ----

[[noreturn]] void Fail(LSTATUS rc) {
  // The path is fetched before the switch because several messages name the file, and because an
  // empty path tells two causes of ERROR_FILE_NOT_FOUND apart.
  const std::string file = vek::registry::Hive::Get().Path();
  switch (rc) {
    case ERROR_ACCESS_DENIED:
      throw Failure{"the registry file " + file + " is read-only"};
    case ERROR_BUSY:
      throw Failure{"the registry is in use by another program; try again"};
    case ERROR_BADDB:
      throw Failure{"the file " + file + " is damaged or is not vek's registry"};
    case ERROR_FILE_NOT_FOUND:
      // An empty path means there was nowhere to look for a registry at all. Callers for which a
      // missing key or value is normal test for this code before calling Check, so it arrives here
      // only where something had to exist.
      if (file.empty()) {
        throw Failure{
            "there is no home folder to keep the registry in; set HOME or "
            "VEK_REGISTRY"};
      }
      throw Failure{"the registry file " + file + " or a key in it is missing"};
    case ERROR_OUTOFMEMORY:
      throw Failure{"not enough memory"};
    default:
      throw Failure{"the registry " + file + " could not be read or written (error " + std::to_string(rc) +
                    ")"};
  }
}

// Turns a status into an exception, so a change can run straight through its steps; inside
// InOneTransaction the throw also passes over Commit.
void Check(LSTATUS rc) {
  if (rc != ERROR_SUCCESS) Fail(rc);
}

// ---- Keys and values ----

// An open key, closed with the object.
class Key {
 public:
  Key() = default;
  ~Key() {
    // The handle is still null when the key was never opened, as after an Open that found nothing.
    if (handle_) RegCloseKey(handle_);
  }
  // A copy would hold the same handle, and it would then be closed twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  // The registry call writes through this pointer without closing what was there, so pass it from
  // a Key that holds no handle yet.
  HKEY* out() { return &handle_; }
  HKEY get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;  // null until opened
};

// Opens `path` below `parent` for reading; false when it is missing.
bool Open(HKEY parent, const std::string& path, Key& key) {
  // Only a missing key counts as "not there"; a busy, damaged or unreadable registry throws, so
  // that it is not mistaken for an absent setting.
  const LSTATUS rc = RegOpenKeyExA(parent, path.c_str(), 0, KEY_QUERY_VALUE, key.out());
  if (rc == ERROR_FILE_NOT_FOUND) return false;
  Check(rc);
  return true;
}

// Opens `path` below `parent` for writing, making it and the keys above it as needed.
void Create(HKEY parent, const std::string& path, Key& key) {
  Check(RegCreateKeyExA(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(), nullptr));
}

std::optional<StoredValue> Query(HKEY key, const std::string& name) {
  StoredValue value;
  DWORD size = 0;
  // Called without a buffer, this yields only the type and the size in bytes, by which the buffer
  // for the second call is sized.
  LSTATUS rc = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
  Check(rc);
  value.bytes.resize(size);
  rc = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, value.bytes.data(), &size);
  Check(rc);
  // The second call stores the length it really wrote in `size`, so the bytes are cut to that.
  value.bytes.resize(size);
  return value;
}

void SetDword(HKEY key, const char* name, DWORD value) {
  Check(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value));
}

void SetText(HKEY key, const char* name, const std::string& text) {
  // The size takes in the closing NUL, as REG_SZ data normally does: "abc" is stored as 4 bytes.
  // ReadText drops the NUL again.
  Check(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)));
}

std::optional<DWORD> DwordOf(const std::optional<StoredValue>& value, const char* name) {
  if (!value) return std::nullopt;
  // A missing value gives nothing, which callers may replace by a default, but a value of the
  // wrong kind stops the command. The size check also keeps the reads of bytes 0 to 3 below in
  // range.
  if (value->type != REG_DWORD || value->bytes.size() != sizeof(DWORD)) {
    throw Failure{std::string(name) +
                  " is not stored as a number (REG_DWORD); set it with "
                  "vek-reg first"};
  }
  DWORD number = 0;
  // The lowest byte is stored first, so the loop runs from the highest down: bytes 2C 01 00 00
  // give 0, 0, 1 and then 256 + 44 = 300.
  for (int i = 3; i >= 0; --i) number = (number << 8) | value->bytes[static_cast<std::size_t>(i)];
  return number;
}

// The number of entries, read inside a change.
DWORD EntryCount(HKEY program) { return DwordOf(Query(program, "NoDays"), "NoDays").value_or(0); }

// Replaces the values of entry `to` by those of entry `from`, whose key then remains.
void CopyEntry(HKEY program, DWORD from, DWORD to) {
  // The old target goes first; otherwise a value that only `to` had, such as a Sound, would
  // survive among the copied ones.
  const LSTATUS rc = RegDeleteTreeA(program, std::to_string(to).c_str());
  if (rc != ERROR_FILE_NOT_FOUND) Check(rc);
  Key source;
  // When the source has no subkey, `to` is left without one as well, so an empty entry stays empty
  // as it moves down.
  if (!Open(program, std::to_string(from), source)) return;
  Key target;
  Create(program, std::to_string(to), target);
  // Only the target is written during the loop, so the indexes into the source stay valid.
  for (DWORD index = 0;; ++index) {
    char name[16384];
    // Set anew on each round, because RegEnumValueA replaces the buffer size with the length of
    // the name it found.
    DWORD length = sizeof name;
    const LSTATUS enumerated =
        RegEnumValueA(source.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (enumerated == ERROR_NO_MORE_ITEMS) break;
    Check(enumerated);
    const std::optional<StoredValue> value = Query(source.get(), name);
    if (!value) continue;
    // Type and bytes are passed on as read, so values other than Picture and Sound move with the
    // entry too.
    Check(RegSetValueExA(target.get(), name, 0, value->type, value->bytes.data(),
                         static_cast<DWORD>(value->bytes.size())));
  }
}

// Runs `change` as one transaction: all of it takes effect, or none.
template <typename Change>
void InOneTransaction(Change change) {
  vek::registry::Transaction transaction;
  change();
  // Reached only when `change` returns normally. A plain return from within the change still
  // commits; an exception is what abandons it.
  Check(transaction.Commit());
}

}  // namespace

std::string ProductKey() { return ProductKeyName; }
std::string ProgramKey() { return ProductKey() + "\\" + ProgramKeyName; }
std::string EntryKey(long long number) { return ProgramKey() + "\\" + std::to_string(number); }

std::optional<StoredValue> ReadValue(const std::string& key, const std::string& name) {
  Key opened;
  if (!Open(HKEY_CURRENT_USER, key, opened)) return std::nullopt;
  return Query(opened.get(), name);
}

std::optional<DWORD> ReadDword(const std::string& key, const std::string& name) {
  return DwordOf(ReadValue(key, name), name.c_str());
}

std::optional<std::string> ReadText(const std::string& key, const std::string& name) {
  const std::optional<StoredValue> value = ReadValue(key, name);
  if (!value) return std::nullopt;
  std::string text(value->bytes.begin(), value->bytes.end());
  // Without a NUL, find gives npos and substr keeps the whole text.
  return text.substr(0, text.find('\0'));
}

std::vector<Entry> ReadEntries() {
  std::vector<Entry> entries;
  // A missing key or a missing NoDays both count as no entries.
  const DWORD count = ReadDword(ProgramKey(), "NoDays").value_or(0);
  for (DWORD i = 0; i < count && i <= INT_MAX; ++i) {
    entries.push_back({i, ReadText(EntryKey(i), "Picture"), ReadText(EntryKey(i), "Sound")});
  }
  return entries;
}

void WriteSwitch(DWORD state) {
  InOneTransaction([&] {
    Key product;
    Create(HKEY_CURRENT_USER, ProductKey(), product);
    SetDword(product.get(), "State", state);
  });
}

void DeleteStamp() {
  InOneTransaction([&] {
    Key program;
    // Opened rather than created, so that deleting a stamp that was never written does not leave a
    // new key behind.
    const LSTATUS rc =
        RegOpenKeyExA(HKEY_CURRENT_USER, ProgramKey().c_str(), 0, KEY_SET_VALUE, program.out());
    // This leaves only the lambda; the transaction then commits with nothing changed.
    if (rc == ERROR_FILE_NOT_FOUND) return;
    Check(rc);
    const LSTATUS deleted = RegDeleteValueA(program.get(), "Day");
    if (deleted != ERROR_FILE_NOT_FOUND) Check(deleted);
  });
}

void WriteStartDate(std::uint64_t count) {
  InOneTransaction([&] {
    Key start;
    Create(HKEY_CURRENT_USER, ProgramKey() + "\\LastDate", start);
    // The cast keeps the lower 32 bits and the shift below supplies the upper ones:
    // 0x0000000200000005 is stored as Low 5 and High 2.
    SetDword(start.get(), "Low", static_cast<DWORD>(count));
    SetDword(start.get(), "High", static_cast<DWORD>(count >> 32));
  });
}

DWORD AppendEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Declared outside the change so that the number found inside it can be returned after the
  // commit.
  DWORD first = 0;
  InOneTransaction([&] {
    Key program;
    Create(HKEY_CURRENT_USER, ProgramKey(), program);
    first = EntryCount(program.get());
    if (entries.size() > static_cast<std::size_t>(INT_MAX) - first) {
      throw Failure{"that would make more entries than vek can number", 1};
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // With NoDays at 3, two new entries become "3" and "4", and NoDays ends at 5.
      const std::string name = std::to_string(first + i);
      Key entry;
      // A subkey beyond the count that holds neither value may be reused, but stored paths are not
      // overwritten. The throw also drops entries written earlier in this loop, since the commit
      // is not reached.
      if (Open(program.get(), name, entry) &&
          (Query(entry.get(), "Picture") || Query(entry.get(), "Sound"))) {
        throw Failure{"entry " + name + " is already stored beyond the last entry (NoDays is " +
                          std::to_string(first) +
                          "); nothing was added. Look at it with: "
                          "vek-reg query \"HKCU\\" +
                          EntryKey(first + i) + "\"",
                      1};
      }
      Key created;
      Create(program.get(), name, created);
      SetText(created.get(), "Picture", entries[i].first);
      SetText(created.get(), "Sound", entries[i].second);
    }
    SetDword(program.get(), "NoDays", first + static_cast<DWORD>(entries.size()));
  });
  return first;
}

void RemoveEntry(DWORD number) {
  InOneTransaction([&] {
    Key program;
    const LSTATUS rc =
        RegOpenKeyExA(HKEY_CURRENT_USER, ProgramKey().c_str(), 0, KEY_ALL_ACCESS, program.out());
    // A missing program key is let through and treated as a count of 0, so the user gets the
    // message about having no entries.
    if (rc != ERROR_FILE_NOT_FOUND) Check(rc);
    const DWORD count = rc == ERROR_SUCCESS ? EntryCount(program.get()) : 0;
    // This also rejects a count of 0, which keeps `count - 1` below from wrapping round.
    if (number >= count) {
      throw Failure{count == 0 ? "there are no entries to remove"
                               : "there is no entry " + std::to_string(number) + ": the entries are 0 to " +
                                     std::to_string(count - 1),
                    1};
    }
    // Runs upwards so that each entry is copied before it is itself replaced. Removing 1 of 5
    // entries copies 2 to 1, 3 to 2 and 4 to 3; removing the last one copies nothing.
    for (DWORD i = number; i + 1 < count; ++i) CopyEntry(program.get(), i + 1, i);
    // After the copying, the last entry stands in two places, or is the one to remove; either way
    // its subkey goes. It may be missing already, as entries need not have subkeys.
    const LSTATUS deleted = RegDeleteTreeA(program.get(), std::to_string(count - 1).c_str());
    if (deleted != ERROR_FILE_NOT_FOUND) Check(deleted);
    SetDword(program.get(), "NoDays", count - 1);
  });
}

}  // namespace vekctl
