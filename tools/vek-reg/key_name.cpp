// key_name.cpp: splitting a key's name into its root and its path.
#include "key_name.h"

namespace vekreg {
namespace {

// Takes apart the key names users write and builds full names from paths. ParseKeyName accepts
// either spelling of the root in any case, while FullName writes the long one, so a name passed
// through both comes out with a uniform root.
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
constexpr std::string_view kShortRoot = "HKCU";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

KeyName ParseKeyName(std::string_view full) {
  const std::size_t slash = full.find('\\');
  KeyName key;
  // Without a backslash, slash is npos and the whole text is the root.
  key.root = full.substr(0, slash);
  if (!EqualsNoCase(key.root, kRoot) && !EqualsNoCase(key.root, kShortRoot)) {
    key.problem = KeyName::Problem::kOtherRoot;
    return key;
  }
  std::string_view path = slash == std::string_view::npos ? "" : full.substr(slash + 1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  // Trailing backslashes are gone by now, so "HKCU\a\\" passes as "a", while "HKCU\\a" leaves "\a"
  // and "HKCU\a\\b" keeps its double backslash; both are refused.
  if (!path.empty() && (path.front() == '\\' || path.find("\\\\") != std::string_view::npos)) {
    key.problem = KeyName::Problem::kEmptyName;
  }
  key.path = path;
  return key;
}

std::string FullName(std::string_view path) {
  std::string full(kRoot);
  if (!path.empty()) full.append("\\").append(path);
  return full;
}

}  // namespace vekreg
