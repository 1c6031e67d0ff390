// reg_functions.cpp: the Reg* functions: key handles and their rights, the checks of the
// arguments, and the copying of names and data to the caller's buffers. What is stored
// and how is the hive's affair (hive.h).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "registry/hive.h"
#include "registry/journal.h"
#include "registry/limits.h"
#include "registry/testing.h"

namespace vek::registry {
namespace {

// --- Key handles --------------------------------------------------------------------------

// Rights that need a hive that can be written.
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// An open key.
struct Key {
  KeyId id = 0;                      // its row in the hive
  REGSAM access = 0;                 // the rights granted when it was opened
  std::uint64_t generation = 0;      // the hive it was opened in (Hive::Generation)
  std::size_t levels = 0;            // how far below HKEY_CURRENT_USER it lies
  std::string path;                  // below HKEY_CURRENT_USER, as callers spelled it
  std::vector<std::string> subkeys;  // enumeration snapshot of the subkey names
  std::uint64_t subkeys_at = ~0ull;  // Hive::WriteCount when it was taken
  std::vector<std::string> values;   // enumeration snapshot of the value names
  std::uint64_t values_at = ~0ull;   // Hive::WriteCount when it was taken
};

HandleTable<Key>& Keys() {
  static HandleTable<Key> keys;
  return keys;
}

// HKEY_CURRENT_USER: always open, with every right, in the current hive.
Key& CurrentUser(std::uint64_t generation) {
  static Key root;
  if (root.id != kRootKey || root.generation != generation) {
    root = Key();
    root.id = kRootKey;
    root.access = KEY_ALL_ACCESS;
    root.generation = generation;
  }
  return root;
}

// While keys are open, their reads share one snapshot of the hive (Hive::HoldReads): a
// program's chain of opens and queries takes the file's lock once. It ends with the last
// key closed, and before every write.
class ReadsHeld {
 public:
  ReadsHeld() { Hive::Get().HoldReads(true); }
  ~ReadsHeld() { Hive::Get().HoldReads(Keys().Live() > 0); }
  ReadsHeld(const ReadsHeld&) = delete;
  ReadsHeld& operator=(const ReadsHeld&) = delete;
};

bool IsPredefined(HKEY key) {
  const auto value = reinterpret_cast<std::uintptr_t>(key);
  const auto first = reinterpret_cast<std::uintptr_t>(HKEY_CLASSES_ROOT);
  const auto last = reinterpret_cast<std::uintptr_t>(HKEY_CURRENT_CONFIG);
  return value >= first && value <= last;
}

// The key behind a handle. The other predefined roots have no hive: ERROR_FILE_NOT_FOUND.
LSTATUS Resolve(HKEY handle, Key** out) {
  Hive& hive = Hive::Get();
  if (handle == HKEY_CURRENT_USER) {
    *out = &CurrentUser(hive.Generation());
    return ERROR_SUCCESS;
  }
  if (IsPredefined(handle)) return ERROR_FILE_NOT_FOUND;
  Key* key = Keys().Find(handle);
  if (!key || key->generation != hive.Generation()) return ERROR_INVALID_HANDLE;
  *out = key;
  return ERROR_SUCCESS;
}

std::string_view NameOf(LPCSTR name) { return name ? std::string_view(name) : std::string_view(); }

std::string KeyPathOf(HKEY handle) {
  Key* key = nullptr;
  if (Resolve(handle, &key) == ERROR_SUCCESS) return key->path;
  return IsPredefined(handle) ? "<root>" : "<invalid>";
}

std::string ChildPath(const Key& parent, std::string_view sub) {
  if (parent.path.empty()) return std::string(sub);
  if (sub.empty()) return parent.path;
  return parent.path + "\\" + std::string(sub);
}

// --- The journal and the caller's buffers -------------------------------------------------

// Reports the call to the test journal and returns its result.
LSTATUS Done(const char* function, const std::string& key, std::string_view name, DWORD access,
             LSTATUS result) {
  if (JournalOn()) Record(function, key, name, access, result);
  return result;
}

// Runs one Reg* call: memory that runs out anywhere in it is ERROR_OUTOFMEMORY, and no
// exception leaves the function. The call is reported to the test journal.
template <typename Call>
LSTATUS Journaled(const char* function, HKEY handle, std::string_view name, DWORD access, Call call) {
  LSTATUS result;
  try {
    result = call();
  } catch (const std::bad_alloc&) {
    result = ERROR_OUTOFMEMORY;
  }
  try {
    if (JournalOn()) Record(function, KeyPathOf(handle), name, access, result);
  } catch (const std::bad_alloc&) {
    // The journal of a test that ran out of memory misses the call; the call's result stands.
  }
  return result;
}

// Copies a name with its NUL into a buffer of *chars characters; *chars becomes the
// length without the NUL.
LSTATUS CopyName(const std::string& name, LPSTR buffer, LPDWORD chars) {
  if (*chars <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The query's copy: the bytes as stored, or ERROR_MORE_DATA with the buffer untouched.
// Only bytes that fit are read from the hive; a size alone costs no read of the data.
LSTATUS ReadInto(const Key& key, std::string_view name, LPDWORD type, LPBYTE data, LPDWORD size) {
  const std::size_t room = data && size ? *size : 0;
  LSTATUS copied = ERROR_SUCCESS;
  const LSTATUS found = Hive::Get().ReadValue(
      key.id, name, room, [&](DWORD stored_type, std::size_t stored, const BYTE* bytes) {
        if (type) *type = stored_type;
        if (!size) return;
        if (data && !bytes) {
          copied = ERROR_MORE_DATA;
        } else if (data && stored > 0) {
          std::memcpy(data, bytes, stored);
        }
        *size = static_cast<DWORD>(std::min<std::size_t>(stored, 0xFFFFFFFFu));
      });
  return found != ERROR_SUCCESS ? found : copied;
}

// --- Each call, its arguments checked -----------------------------------------------------

LSTATUS OpenKey(HKEY parent_handle, LPCSTR sub_key, REGSAM access, PHKEY out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  const ReadsHeld held;
  *out = nullptr;
  Key* parent = nullptr;
  if (LSTATUS rc = Resolve(parent_handle, &parent); rc != ERROR_SUCCESS) return rc;
  Hive& hive = Hive::Get();
  KeyId id = 0;
  std::size_t levels = 0;
  if (LSTATUS rc = hive.Find(parent->id, NameOf(sub_key), &id, &levels); rc != ERROR_SUCCESS) {
    return rc;
  }
  if (access & kWriteRights) {
    if (LSTATUS rc = hive.CheckWritable(); rc != ERROR_SUCCESS) return rc;
  }
  auto key = std::make_unique<Key>();
  key->id = id;
  key->access = access;
  key->generation = hive.Generation();
  key->levels = parent->levels + levels;
  key->path = ChildPath(*parent, NameOf(sub_key));
  *out = ToHandle<HKEY>(Keys().Add(std::move(key)));
  return ERROR_SUCCESS;
}

LSTATUS CreateKey(HKEY parent_handle, LPCSTR sub_key, REGSAM access, PHKEY out, LPDWORD disposition) {
  if (!out || !sub_key) return ERROR_INVALID_PARAMETER;
  const ReadsHeld held;
  *out = nullptr;
  Key* parent = nullptr;
  if (LSTATUS rc = Resolve(parent_handle, &parent); rc != ERROR_SUCCESS) return rc;
  Hive& hive = Hive::Get();
  KeyId id = 0;
  std::size_t levels = 0;
  bool created = false;
  if (LSTATUS rc = hive.Create(parent->id, parent->levels, sub_key, &id, &levels, &created);
      rc != ERROR_SUCCESS) {
    return rc;
  }
  auto key = std::make_unique<Key>();
  key->id = id;
  key->access = access;
  key->generation = hive.Generation();
  key->levels = parent->levels + levels;
  key->path = ChildPath(*parent, sub_key);
  *out = ToHandle<HKEY>(Keys().Add(std::move(key)));
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS QueryValue(HKEY handle, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  Key* key = nullptr;
  if (LSTATUS rc = Resolve(handle, &key); rc != ERROR_SUCCESS) return rc;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return ReadInto(*key, NameOf(name), type, data, size);
}

LSTATUS SetValue(HKEY handle, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  if (NameProblem(NameOf(name), false)) return ERROR_INVALID_PARAMETER;
  Key* key = nullptr;
  if (LSTATUS rc = Resolve(handle, &key); rc != ERROR_SUCCESS) return rc;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return Hive::Get().WriteValue(key->id, NameOf(name), type, {data, data ? size : 0});
}

LSTATUS DeleteValue(HKEY handle, LPCSTR name) {
  Key* key = nullptr;
  if (LSTATUS rc = Resolve(handle, &key); rc != ERROR_SUCCESS) return rc;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return Hive::Get().DeleteValue(key->id, NameOf(name));
}

LSTATUS DeleteTree(HKEY handle, LPCSTR sub_key) {
  Key* key = nullptr;
  if (LSTATUS rc = Resolve(handle, &key); rc != ERROR_SUCCESS) return rc;
  Hive& hive = Hive::Get();
  if (!sub_key) return hive.DeleteTree(key->id, true);
  KeyId id = 0;
  std::size_t levels = 0;
  if (LSTATUS rc = hive.Find(key->id, sub_key, &id, &levels); rc != ERROR_SUCCESS) return rc;
  return hive.DeleteTree(id, id == key->id);
}

LSTATUS EnumKey(HKEY handle, DWORD index, LPSTR name, LPDWORD chars, LPDWORD reserved, LPSTR class_name,
                LPDWORD class_chars, PFILETIME last_write) {
  if (!name || !chars || reserved) return ERROR_INVALID_PARAMETER;
  Key* key = nullptr;
  if (LSTATUS rc = Resolve(handle, &key); rc != ERROR_SUCCESS) return rc;
  if (!(key->access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  Hive& hive = Hive::Get();
  if (index == 0 || key->subkeys_at != hive.WriteCount()) {
    if (LSTATUS rc = hive.SubkeyNames(key->id, &key->subkeys); rc != ERROR_SUCCESS) return rc;
    key->subkeys_at = hive.WriteCount();
  }
  if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  if (LSTATUS rc = CopyName(key->subkeys[index], name, chars); rc != ERROR_SUCCESS) return rc;
  // Keys have no class and the hive keeps no times.
  if (class_name && class_chars && *class_chars) class_name[0] = '\0';
  if (class_chars) *class_chars = 0;
  if (last_write) *last_write = FILETIME{};
  return ERROR_SUCCESS;
}

LSTATUS EnumValue(HKEY handle, DWORD index, LPSTR name, LPDWORD name_chars, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD size) {
  if (!name || !name_chars || reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  Key* key = nullptr;
  if (LSTATUS rc = Resolve(handle, &key); rc != ERROR_SUCCESS) return rc;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Hive& hive = Hive::Get();
  if (index == 0 || key->values_at != hive.WriteCount()) {
    if (LSTATUS rc = hive.ValueNames(key->id, &key->values); rc != ERROR_SUCCESS) return rc;
    key->values_at = hive.WriteCount();
  }
  if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  if (LSTATUS rc = CopyName(key->values[index], name, name_chars); rc != ERROR_SUCCESS) return rc;
  return ReadInto(*key, key->values[index], type, data, size);
}

}  // namespace
}  // namespace vek::registry

namespace vek::testing {

std::size_t LiveKeys() { return registry::Keys().Live(); }

}  // namespace vek::testing

using namespace vek::registry;

// --- The exported functions ---------------------------------------------------------------

WINBASEAPI LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired,
                                        PHKEY phkResult) {
  return Journaled("RegOpenKeyExA", hKey, NameOf(lpSubKey), samDesired,
                   [&] { return OpenKey(hKey, lpSubKey, samDesired, phkResult); });
}

WINBASEAPI LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                                          const SECURITY_ATTRIBUTES*, PHKEY phkResult,
                                          LPDWORD lpdwDisposition) {
  return Journaled("RegCreateKeyExA", hKey, NameOf(lpSubKey), samDesired,
                   [&] { return CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition); });
}

WINBASEAPI LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) {
    return Journaled("RegCloseKey", hKey, {}, 0, [] { return LSTATUS(ERROR_SUCCESS); });
  }
  // Only the journal allocates here; the handle is closed whatever becomes of its record.
  std::string path;
  try {
    if (JournalOn()) path = KeyPathOf(hKey);
  } catch (const std::bad_alloc&) {
  }
  const LSTATUS result = Keys().Remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  Hive::Get().HoldReads(Keys().Live() > 0);
  try {
    return Done("RegCloseKey", path, {}, 0, result);
  } catch (const std::bad_alloc&) {
    return result;
  }
}

WINBASEAPI LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData) {
  return Journaled("RegQueryValueExA", hKey, NameOf(lpValueName), 0,
                   [&] { return QueryValue(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData); });
}

WINBASEAPI LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData) {
  return Journaled("RegSetValueExA", hKey, NameOf(lpValueName), 0,
                   [&] { return SetValue(hKey, lpValueName, dwType, lpData, cbData); });
}

WINBASEAPI LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return Journaled("RegDeleteValueA", hKey, NameOf(lpValueName), 0,
                   [&] { return DeleteValue(hKey, lpValueName); });
}

WINBASEAPI LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  return Journaled("RegDeleteTreeA", hKey, NameOf(lpSubKey), 0, [&] { return DeleteTree(hKey, lpSubKey); });
}

WINBASEAPI LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                        LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                        PFILETIME lpftLastWriteTime) {
  return Journaled("RegEnumKeyExA", hKey, std::to_string(dwIndex), 0, [&] {
    return EnumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
  });
}

WINBASEAPI LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return Journaled("RegEnumValueA", hKey, std::to_string(dwIndex), 0, [&] {
    return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
  });
}
