// main.cpp: vek-reg, the command-line editor of the hive, after the conventions of the
// platform's reg command: query, add, delete, import and export of keys below
// HKEY_CURRENT_USER. Everything goes through the layer's Reg* functions; an import is one
// transaction.
//
// Divided into: messages and confirmation; the KEY argument and the switches; showing and
// building value data; reading keys; the five commands; main.
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hive_tree.h"
#include "reg_file.h"
#include "reg_writer.h"
#include "registry/transaction.h"

namespace {

constexpr const char* kRoot = "HKEY_CURRENT_USER";
constexpr const char* kSuccess = "The operation completed successfully.";
// The largest .reg file that import reads.
constexpr std::streamoff kMaxImportBytes = 64 << 20;

// ---- Messages and confirmation ----

// Thrown to end the command with "ERROR: <message>" and exit code 1.
struct Failure {
  std::string message;  // without the "ERROR: " prefix
};

std::string Describe(LSTATUS rc) {
  switch (rc) {
    case ERROR_FILE_NOT_FOUND:
      return "The system was unable to find the specified registry key or value.";
    case ERROR_ACCESS_DENIED:
      return "Access is denied.";
    case ERROR_BUSY:
      return "The registry is in use by another program; try again.";
    case ERROR_BADDB:
      return "The registry file is damaged or is not a registry.";
    case ERROR_INVALID_PARAMETER:
      return "The parameter is incorrect.";
    case ERROR_KEY_DELETED:
      return "The key was deleted while it was in use.";
    case ERROR_OUTOFMEMORY:
      return "Not enough memory.";
    default:
      return "The registry could not be read or written (error " + std::to_string(rc) + ").";
  }
}

void Check(LSTATUS rc) {
  if (rc != ERROR_SUCCESS) throw Failure{Describe(rc)};
}

// Asks on a terminal; without one there is nobody to ask, so the command is refused.
void Confirm(const std::string& question) {
  if (!isatty(STDIN_FILENO)) {
    throw Failure{"Confirmation needed (" + question +
                  "), but the input is not a terminal; add /f to go ahead without asking."};
  }
  std::cout << question << " (Yes/No)? " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) {
    throw Failure{"Cancelled; nothing was changed."};
  }
}

// ---- The KEY argument and the switches ----

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// KEY as the user gave it: the path below HKEY_CURRENT_USER and the full name to show.
struct KeyName {
  std::string path;  // "" for HKEY_CURRENT_USER itself
  std::string full;  // "HKEY_CURRENT_USER\..."
};

KeyName ParseKey(const std::string& arg) {
  const std::size_t slash = arg.find('\\');
  const std::string root = arg.substr(0, slash);
  if (!EqualsNoCase(root, "HKCU") && !EqualsNoCase(root, kRoot)) {
    for (const char* other : {"HKLM", "HKCR", "HKU", "HKCC", "HKEY_LOCAL_MACHINE",
                              "HKEY_CLASSES_ROOT", "HKEY_USERS", "HKEY_CURRENT_CONFIG"}) {
      if (EqualsNoCase(root, other)) {
        throw Failure{"Only HKEY_CURRENT_USER (HKCU) keys are available, not " + root + "."};
      }
    }
    throw Failure{"Invalid key name: " + arg + " (it must start with HKCU\\ or HKEY_CURRENT_USER\\)."};
  }
  KeyName key;
  key.path = slash == std::string::npos ? "" : arg.substr(slash + 1);
  while (!key.path.empty() && key.path.back() == '\\') key.path.pop_back();
  if (!key.path.empty() && (key.path.front() == '\\' || key.path.find("\\\\") != std::string::npos)) {
    throw Failure{"Invalid key name: " + arg + "."};
  }
  key.full = key.path.empty() ? std::string(kRoot) : std::string(kRoot) + "\\" + key.path;
  return key;
}

// The switches after KEY: flags ("/f") and switches with an argument ("/v NAME").
struct Switches {
  std::map<std::string, std::string> given;  // lower-case switch name to its argument

  bool Has(const char* name) const { return given.count(name) != 0; }
  const std::string& Get(const char* name) const { return given.at(name); }
};

Switches ParseSwitches(const std::vector<std::string>& args, std::size_t from,
                       const std::vector<std::string>& flags,
                       const std::vector<std::string>& withArgument) {
  Switches switches;
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg.size() > 1 && (arg[0] == '/' || arg[0] == '-') ? arg.substr(1) : "";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto in = [&](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), name) != list.end();
    };
    if (switches.Has(name.c_str())) throw Failure{"Invalid syntax: " + arg + " is given twice."};
    if (in(flags)) {
      switches.given[name] = "";
    } else if (in(withArgument)) {
      if (i + 1 >= args.size()) throw Failure{"Invalid syntax: " + arg + " needs an argument."};
      switches.given[name] = args[++i];
    } else {
      throw Failure{"Invalid syntax: unexpected " + arg + "."};
    }
  }
  return switches;
}

// ---- Showing and building value data ----

const char* TypeName(DWORD type) {
  static const char* const names[] = {"REG_NONE",
                                      "REG_SZ",
                                      "REG_EXPAND_SZ",
                                      "REG_BINARY",
                                      "REG_DWORD",
                                      "REG_DWORD_BIG_ENDIAN",
                                      "REG_LINK",
                                      "REG_MULTI_SZ",
                                      "REG_RESOURCE_LIST",
                                      "REG_FULL_RESOURCE_DESCRIPTOR",
                                      "REG_RESOURCE_REQUIREMENTS_LIST",
                                      "REG_QWORD"};
  return type < std::size(names) ? names[type] : "REG_UNKNOWN";
}

std::optional<DWORD> TypeFromName(const std::string& name) {
  for (DWORD type : {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY,
                     REG_NONE}) {
    if (EqualsNoCase(name, TypeName(type))) return type;
  }
  return std::nullopt;
}

std::uint64_t LittleEndian(const std::vector<BYTE>& data) {
  std::uint64_t value = 0;
  for (std::size_t i = data.size(); i-- > 0;) value = (value << 8) | data[i];
  return value;
}

std::string ShowData(DWORD type, const std::vector<BYTE>& data) {
  const std::string bytes(data.begin(), data.end());
  char number[24];
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return bytes.substr(0, bytes.find('\0'));
    case REG_MULTI_SZ: {
      std::string shown;
      std::size_t start = 0;
      while (start < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        if (end == start) break;  // the empty string that ends the list
        if (!shown.empty()) shown += "\\0";
        shown += bytes.substr(start, end - start);
        start = end + 1;
      }
      return shown;
    }
    case REG_DWORD:
    case REG_QWORD:
      if (data.size() == (type == REG_DWORD ? 4u : 8u)) {
        std::snprintf(number, sizeof number, "0x%llx",
                      static_cast<unsigned long long>(LittleEndian(data)));
        return number;
      }
      [[fallthrough]];
    default: {
      std::string shown;
      for (BYTE b : data) {
        std::snprintf(number, sizeof number, "%02X", b);
        shown += number;
      }
      return shown;
    }
  }
}

// A number for /d of REG_DWORD or REG_QWORD: decimal or 0x hex, within the type's range.
std::uint64_t ParseNumber(const std::string& text, std::uint64_t most, const char* type) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  std::uint64_t value = 0;
  bool ok = !digits.empty();
  for (char c : digits) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : hex && std::isxdigit(static_cast<unsigned char>(c))
                      ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                      : -1;
    const unsigned base = hex ? 16 : 10;
    if (d < 0 || value > (most - static_cast<unsigned>(d)) / base) {
      ok = false;
      break;
    }
    value = value * base + static_cast<unsigned>(d);
  }
  if (!ok) throw Failure{"Invalid data for " + std::string(type) + ": " + text + "."};
  return value;
}

std::vector<BYTE> BuildData(DWORD type, const std::string& text) {
  std::vector<BYTE> data;
  switch (type) {
    case REG_DWORD:
    case REG_QWORD: {
      const bool dword = type == REG_DWORD;
      const std::uint64_t value =
          text.empty() ? 0 : ParseNumber(text, dword ? 0xFFFFFFFFull : ~0ull, TypeName(type));
      for (int i = 0; i < (dword ? 4 : 8); ++i) data.push_back(static_cast<BYTE>(value >> (8 * i)));
      return data;
    }
    case REG_BINARY:
    case REG_NONE: {
      if (text.size() % 2) throw Failure{"Invalid data for " + std::string(TypeName(type)) + ": an odd number of hex digits."};
      for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::string pair = text.substr(i, 2);
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1]))) {
          throw Failure{"Invalid data for " + std::string(TypeName(type)) + ": " + text + "."};
        }
        data.push_back(static_cast<BYTE>(std::stoul(pair, nullptr, 16)));
      }
      return data;
    }
    case REG_MULTI_SZ: {
      // The strings are separated by the two characters \0.
      std::size_t start = 0;
      while (!text.empty()) {
        const std::size_t sep = text.find("\\0", start);
        const std::string part = text.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (part.empty()) throw Failure{"Invalid data for REG_MULTI_SZ: an empty string in the list."};
        data.insert(data.end(), part.begin(), part.end());
        data.push_back(0);
        if (sep == std::string::npos) break;
        start = sep + 2;
      }
      data.push_back(0);
      return data;
    }
    default:
      data.assign(text.begin(), text.end());
      data.push_back(0);
      return data;
  }
}

// ---- Reading keys ----
// hive_tree.h's walk, a failure ending the command with its message.

vekreg::OpenKey Open(const std::string& path, REGSAM access) {
  HKEY key = nullptr;
  Check(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &key));
  return vekreg::OpenKey(key);
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  Check(vekreg::SubkeyNames(key, &names));
  return names;
}

std::optional<vekreg::DumpedValue> ReadValue(HKEY key, const std::string& name) {
  vekreg::DumpedValue value;
  const LSTATUS rc = vekreg::ReadValue(key, name, &value);
  if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
  Check(rc);
  return value;
}

std::vector<vekreg::DumpedValue> Values(HKEY key) {
  std::vector<vekreg::DumpedValue> values;
  Check(vekreg::Values(key, &values));
  return values;
}

std::vector<vekreg::DumpedKey> Walk(HKEY key, const std::string& full, bool deep) {
  std::vector<vekreg::DumpedKey> keys;
  Check(vekreg::Walk(key, full, deep, &keys));
  return keys;
}

std::string ValueLine(const vekreg::DumpedValue& value) {
  return "    " + (value.name.empty() ? std::string("(Default)") : value.name) + "    " +
         TypeName(value.type) + "    " + ShowData(value.type, value.data) + "\n";
}

// ---- The commands ----

int Query(const std::vector<std::string>& args) {
  const KeyName key = ParseKey(args.at(1));
  const Switches sw = ParseSwitches(args, 2, {"ve", "s"}, {"v"});
  if (sw.Has("v") && sw.Has("ve")) throw Failure{"Invalid syntax: /v and /ve exclude each other."};
  const vekreg::OpenKey open = Open(key.path, KEY_READ);
  const std::vector<vekreg::DumpedKey> keys = Walk(open.get(), key.full, sw.Has("s"));
  std::string out;
  if (sw.Has("v") || sw.Has("ve")) {
    // One value, looked for in the key (and with /s in every key below it).
    const std::string name = sw.Has("v") ? sw.Get("v") : "";
    int found = 0;
    for (const vekreg::DumpedKey& k : keys) {
      for (const vekreg::DumpedValue& value : k.values) {
        if (strcasecmp(value.name.c_str(), name.c_str()) != 0) continue;
        out += "\n" + k.path + "\n" + ValueLine(value);
        ++found;
      }
    }
    if (found == 0) throw Failure{Describe(ERROR_FILE_NOT_FOUND)};
    out += sw.Has("s") ? "\nEnd of search: " + std::to_string(found) + " match(es) found.\n" : "\n";
  } else {
    for (const vekreg::DumpedKey& k : keys) {
      out += "\n" + k.path + "\n";
      for (const vekreg::DumpedValue& value : k.values) out += ValueLine(value);
    }
    if (!sw.Has("s")) {
      const std::vector<std::string> subkeys = SubkeyNames(open.get());
      if (!subkeys.empty()) out += "\n";
      for (const std::string& name : subkeys) out += key.full + "\\" + name + "\n";
    }
  }
  std::cout << out;
  return 0;
}

int Add(const std::vector<std::string>& args) {
  const KeyName key = ParseKey(args.at(1));
  const Switches sw = ParseSwitches(args, 2, {"ve", "f"}, {"v", "t", "d"});
  if (sw.Has("v") && sw.Has("ve")) throw Failure{"Invalid syntax: /v and /ve exclude each other."};
  DWORD type = REG_SZ;
  if (sw.Has("t")) {
    const std::optional<DWORD> named = TypeFromName(sw.Get("t"));
    if (!named) throw Failure{"Invalid type: " + sw.Get("t") + " (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY or REG_NONE)."};
    type = *named;
  }
  const bool setsValue = sw.Has("v") || sw.Has("ve") || sw.Has("t") || sw.Has("d");
  const std::string name = sw.Has("v") ? sw.Get("v") : "";
  const std::vector<BYTE> data = BuildData(type, sw.Has("d") ? sw.Get("d") : "");
  HKEY existing = nullptr;
  if (setsValue && !sw.Has("f") &&
      RegOpenKeyExA(HKEY_CURRENT_USER, key.path.c_str(), 0, KEY_QUERY_VALUE, &existing) ==
          ERROR_SUCCESS) {
    const vekreg::OpenKey open(existing);
    if (ReadValue(open.get(), name)) {
      Confirm("Value " + (name.empty() ? std::string("(Default)") : name) + " exists, overwrite");
    }
  }

  vek::registry::Transaction transaction;
  HKEY handle = nullptr;
  Check(RegCreateKeyExA(HKEY_CURRENT_USER, key.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &handle, nullptr));
  const vekreg::OpenKey open(handle);
  if (setsValue) {
    Check(RegSetValueExA(open.get(), name.c_str(), 0, type, data.data(),
                         static_cast<DWORD>(data.size())));
  }
  Check(transaction.Commit());
  std::cout << kSuccess << "\n";
  return 0;
}

int Delete(const std::vector<std::string>& args) {
  const KeyName key = ParseKey(args.at(1));
  const Switches sw = ParseSwitches(args, 2, {"ve", "va", "f"}, {"v"});
  if (sw.Has("v") + sw.Has("ve") + sw.Has("va") > 1) {
    throw Failure{"Invalid syntax: /v, /ve and /va exclude each other."};
  }
  const bool wholeKey = !sw.Has("v") && !sw.Has("ve") && !sw.Has("va");
  if (wholeKey && key.path.empty()) throw Failure{"HKEY_CURRENT_USER itself cannot be deleted."};
  vek::registry::Transaction transaction;
  const vekreg::OpenKey open = Open(key.path, KEY_ALL_ACCESS);
  if (wholeKey) {
    if (!sw.Has("f")) Confirm("Permanently delete the registry key " + key.full);
    Check(RegDeleteTreeA(HKEY_CURRENT_USER, key.path.c_str()));
  } else if (sw.Has("va")) {
    if (!sw.Has("f")) Confirm("Delete all values under the registry key " + key.full);
    for (const vekreg::DumpedValue& value : Values(open.get())) {
      Check(RegDeleteValueA(open.get(), value.name.c_str()));
    }
  } else {
    const std::string name = sw.Has("v") ? sw.Get("v") : "";
    if (!ReadValue(open.get(), name)) throw Failure{Describe(ERROR_FILE_NOT_FOUND)};
    if (!sw.Has("f")) {
      Confirm("Delete the registry value " + (name.empty() ? std::string("(Default)") : name));
    }
    Check(RegDeleteValueA(open.get(), name.c_str()));
  }
  Check(transaction.Commit());
  std::cout << kSuccess << "\n";
  return 0;
}

int Import(const std::vector<std::string>& args) {
  if (args.size() != 2) throw Failure{"Invalid syntax: vek-reg import FILE.reg"};
  const std::string& path = args[1];
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw Failure{"Cannot open " + path + ": " + std::strerror(errno) + "."};
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxImportBytes) throw Failure{"Cannot read " + path + ": the file is too large."};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw Failure{"Cannot read " + path + "."};

  const vekreg::RegFile file = vekreg::ParseRegFile(bytes);
  if (file.errorLine) {
    throw Failure{path + ", line " + std::to_string(file.errorLine) + ": " + file.error + "."};
  }
  const vekreg::ImportResult imported = vekreg::Import(file.changes);
  if (imported.line) {
    const std::string why =
        imported.valueWithoutKey ? "The value has no key to go to." : Describe(imported.status);
    throw Failure{path + ", line " + std::to_string(imported.line) + ": " + why +
                  " Nothing was imported."};
  }
  Check(imported.status);
  std::cout << kSuccess << "\n";
  return 0;
}

int Export(const std::vector<std::string>& args) {
  if (args.size() < 3) throw Failure{"Invalid syntax: vek-reg export KEY FILE.reg [/y]"};
  const KeyName key = ParseKey(args[1]);
  const std::string& path = args[2];
  const Switches sw = ParseSwitches(args, 3, {"y"}, {});
  const std::vector<vekreg::DumpedKey> keys = [&] {
    const vekreg::OpenKey open = Open(key.path, KEY_READ);
    return Walk(open.get(), key.full, true);
  }();
  if (!sw.Has("y") && access(path.c_str(), F_OK) == 0) {
    Confirm("File " + path + " already exists. Overwrite");
  }
  const std::vector<std::uint8_t> bytes = vekreg::WriteRegFile(keys);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw Failure{"Cannot write " + path + "."};
  std::cout << kSuccess << "\n";
  return 0;
}

void Usage() {
  std::cerr << "Usage:\n"
               "  vek-reg query  KEY [/v NAME | /ve] [/s]\n"
               "  vek-reg add    KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
               "  vek-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
               "  vek-reg import FILE.reg\n"
               "  vek-reg export KEY FILE.reg [/y]\n"
               "KEY starts with HKCU\\ or HKEY_CURRENT_USER\\.\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) throw Failure{"Invalid syntax: no command given."};
    std::string command = args[0];
    for (char& c : command) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (command == "import") return Import(args);
    if (args.size() < 2) {
      throw Failure{"Invalid syntax: " + args[0] + " needs a KEY."};
    }
    if (command == "query") return Query(args);
    if (command == "add") return Add(args);
    if (command == "delete") return Delete(args);
    if (command == "export") return Export(args);
    throw Failure{"Invalid syntax: unknown command " + args[0] + "."};
  } catch (const Failure& failure) {
    std::cerr << "ERROR: " << failure.message << "\n";
    if (failure.message.rfind("Invalid syntax", 0) == 0) Usage();
    return 1;
  }
}
