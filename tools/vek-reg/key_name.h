// key_name.h: keys as vek-reg's users name them, on the command line and in .reg files:
// "HKEY_CURRENT_USER\a\b" or "HKCU\a\b", the root's name matched without regard to case,
// as the registry matches its names.
#pragma once

#include <string>
#include <string_view>

namespace vekreg {

// Whether `a` and `b` are the same text when ASCII letters are taken in either case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// A key's name split at its first backslash.
struct KeyName {
  enum class Problem {
    kNone,       // the key lies below HKEY_CURRENT_USER
    kOtherRoot,  // the root is not HKEY_CURRENT_USER (`root` says what it is)
    kEmptyName,  // a name between two backslashes, or after the root's, is empty
  };
  Problem problem = Problem::kNone;  // what is wrong with the name
  std::string root;                  // the root as written
  std::string path;                  // the path below it, trailing backslashes dropped
};
KeyName ParseKeyName(std::string_view full);

// The full name of a key at `path` below HKEY_CURRENT_USER ("" is the root itself).
std::string FullName(std::string_view path);

}  // namespace vekreg
