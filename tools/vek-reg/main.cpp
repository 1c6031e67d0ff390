// main.cpp: vek-reg, the command-line editor of the hive, after the conventions of the
// platform's reg command: query, add, delete, import and export of keys below
// HKEY_CURRENT_USER. Everything goes through the layer's registry code: the Reg* functions,
// and the hive's walk for whole trees; an import is one transaction, written as it is read.
//
// Divided into: messages and confirmation; the KEY argument and the switches; showing and
// building value data; reading keys; the five commands; main.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hive_tree.h"
#include "key_name.h"
#include "reg_file.h"
#include "reg_writer.h"
#include "registry/hive.h"
#include "registry/limits.h"
#include "registry/transaction.h"

namespace {

constexpr const char* kSuccess = "The operation completed successfully.";
// A walk stopped by the command itself (its message is kept where the walk was told).
constexpr LSTATUS kStopped = ERROR_INVALID_DATA;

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

// A failure of the registry as the user should read it: what the hive itself reports
// (not a hive, no place for one, damaged), or the status, naming the hive's file when the
// fault is the hive's rather than a key's or a value's.
std::string Explain(LSTATUS rc) {
  const vek::registry::Hive& hive = vek::registry::Hive::Get();
  const std::string path = hive.Path();
  if (!hive.Problem().empty()) return path.empty() ? hive.Problem() + "." : path + " " + hive.Problem() + ".";
  switch (rc) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_PARAMETER:
    case ERROR_KEY_DELETED:
      return Describe(rc);
    default: {
      std::string text = Describe(rc);
      if (text.back() == '.') text.pop_back();
      return text + " (hive: " + path + ").";
    }
  }
}

void Check(LSTATUS rc) {
  if (rc != ERROR_SUCCESS) throw Failure{Explain(rc)};
}

// Asks, and reads the answer from standard input, a terminal or not (echo y | vek-reg ...).
// No answer at all, as from /dev/null, cancels. `force` is the switch that skips the question.
void Confirm(const std::string& question, const char* force) {
  std::cout << question << " (Yes/No)? " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) {
    std::cout << "\n";
    throw Failure{"No answer was given; nothing was changed. Add " + std::string(force) +
                  " to go ahead without asking."};
  }
  if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) {
    throw Failure{"Cancelled; nothing was changed."};
  }
}

// ---- The KEY argument and the switches ----

// KEY as the user gave it: the path below HKEY_CURRENT_USER and the full name to show.
struct KeyArgument {
  std::string path;  // "" for HKEY_CURRENT_USER itself
  std::string full;  // "HKEY_CURRENT_USER\..."
};

KeyArgument ParseKey(const std::string& arg) {
  vekreg::KeyName parsed = vekreg::ParseKeyName(arg);
  switch (parsed.problem) {
    case vekreg::KeyName::Problem::kOtherRoot:
      for (const char* other : {"HKLM", "HKCR", "HKU", "HKCC", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT",
                                "HKEY_USERS", "HKEY_CURRENT_CONFIG"}) {
        if (vekreg::EqualsNoCase(parsed.root, other)) {
          throw Failure{"Only HKEY_CURRENT_USER (HKCU) keys are available, not " + parsed.root + "."};
        }
      }
      throw Failure{"Invalid key name: " + arg + " (it must start with HKCU\\ or HKEY_CURRENT_USER\\)."};
    case vekreg::KeyName::Problem::kEmptyName:
      throw Failure{"Invalid key name: " + arg + "."};
    case vekreg::KeyName::Problem::kNone:
      break;
  }
  KeyArgument key;
  key.full = vekreg::FullName(parsed.path);
  key.path = std::move(parsed.path);
  return key;
}

// Refuses a key path that the hive could not hold, naming the limit.
void CheckKeyPath(const KeyArgument& key) {
  if (const char* problem = vek::registry::KeyPathProblem(key.path)) {
    throw Failure{"Invalid key name " + key.full + ": " + problem + "."};
  }
}

// The switches after KEY: flags ("/f") and switches with an argument ("/v NAME").
struct Switches {
  std::map<std::string, std::string> given;  // lower-case switch name to its argument

  bool Has(const char* name) const { return given.count(name) != 0; }
  const std::string& Get(const char* name) const { return given.at(name); }
};

Switches ParseSwitches(const std::vector<std::string>& args, std::size_t from,
                       const std::vector<std::string>& flags, const std::vector<std::string>& with_argument) {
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
    } else if (in(with_argument)) {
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
  for (DWORD type : {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_DWORD_BIG_ENDIAN, REG_QWORD,
                     REG_BINARY, REG_NONE}) {
    if (vekreg::EqualsNoCase(name, TypeName(type))) return type;
  }
  return std::nullopt;
}

std::uint64_t LittleEndian(std::span<const BYTE> data) {
  std::uint64_t value = 0;
  for (std::size_t i = data.size(); i-- > 0;) value = (value << 8) | data[i];
  return value;
}

// The data as query shows it; `separator` stands between the strings of a REG_MULTI_SZ.
std::string ShowData(DWORD type, std::span<const BYTE> data, const std::string& separator) {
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
        if (start > 0) shown += separator;
        shown += bytes.substr(start, end - start);
        start = end + 1;
      }
      return shown;
    }
    case REG_DWORD_BIG_ENDIAN:
      if (data.size() == 4) {
        std::snprintf(number, sizeof number, "0x%x",
                      (data[0] << 24) | (data[1] << 16) | (data[2] << 8) | data[3]);
        return number;
      }
      [[fallthrough]];
    case REG_DWORD:
    case REG_QWORD:
      if ((type == REG_DWORD && data.size() == 4) || (type == REG_QWORD && data.size() == 8)) {
        std::snprintf(number, sizeof number, "0x%llx", static_cast<unsigned long long>(LittleEndian(data)));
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

// The bytes of /d for `type`; `separator` divides the strings of a REG_MULTI_SZ.
std::vector<BYTE> BuildData(DWORD type, const std::string& text, const std::string& separator) {
  std::vector<BYTE> data;
  switch (type) {
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
    case REG_QWORD: {
      const bool dword = type != REG_QWORD;
      const std::uint64_t value =
          text.empty() ? 0 : ParseNumber(text, dword ? 0xFFFFFFFFull : ~0ull, TypeName(type));
      for (int i = 0; i < (dword ? 4 : 8); ++i) data.push_back(static_cast<BYTE>(value >> (8 * i)));
      if (type == REG_DWORD_BIG_ENDIAN) std::reverse(data.begin(), data.end());
      return data;
    }
    case REG_BINARY:
    case REG_NONE: {
      if (text.find_first_of(" \t") != std::string::npos) {
        throw Failure{"Invalid data for " + std::string(TypeName(type)) +
                      ": spaces are not allowed; write the bytes as hex digits in one run (0102)."};
      }
      if (text.size() % 2)
        throw Failure{"Invalid data for " + std::string(TypeName(type)) + ": an odd number of hex digits."};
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
      // The strings are divided by the separator; one at the very end ends the list.
      std::size_t start = 0;
      while (start < text.size()) {
        const std::size_t sep = text.find(separator, start);
        const std::string part =
            text.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (part.empty()) throw Failure{"Invalid data for REG_MULTI_SZ: an empty string in the list."};
        data.insert(data.end(), part.begin(), part.end());
        data.push_back(0);
        if (sep == std::string::npos) break;
        start = sep + separator.size();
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

vekreg::OpenKey Open(const std::string& path, REGSAM access) {
  HKEY key = nullptr;
  Check(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &key));
  return vekreg::OpenKey(key);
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

// Standard output through a buffer of its own, written out as it fills.
class Output {
 public:
  ~Output() { Flush(); }
  Output& operator<<(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= 1 << 16) Flush();
    return *this;
  }
  void Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
  }

 private:
  std::string buffer_;  // not yet written
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// query's printing of a walk, as it goes: each key and its values, or with a name only
// the values of that name.
class QueryPrinter : public vek::registry::TreeVisitor {
 public:
  QueryPrinter(Output& out, const KeyArgument& key, const std::optional<std::string>& only,
               const std::string& separator)
      : out_(out), typed_(key.full), only_(only), separator_(separator) {}

  LSTATUS Key(std::string_view path) override {
    // The key asked for is shown as it was typed, the keys below it as they are stored.
    if (!started_) {
      started_ = true;
      stored_length_ = path.size();
      current_ = typed_;
    } else {
      current_ = typed_;
      current_ += stored_length_ == 0 ? "\\" + std::string(path) : std::string(path.substr(stored_length_));
    }
    if (!only_) out_ << "\n" << current_ << "\n";
    return ERROR_SUCCESS;
  }
  LSTATUS Value(std::string_view name, DWORD type, std::span<const BYTE> data) override {
    if (only_) {
      if (!SameName(name, *only_)) return ERROR_SUCCESS;
      out_ << "\n" << current_ << "\n";
      ++found_;
    }
    out_ << "    " << (name.empty() ? std::string_view("(Default)") : name) << "    " << TypeName(type)
         << "    " << ShowData(type, data, separator_) << "\n";
    return ERROR_SUCCESS;
  }
  LSTATUS Subkey(std::string_view name) override {
    if (!subkeys_++) out_ << "\n";
    out_ << typed_ << "\\" << name << "\n";
    return ERROR_SUCCESS;
  }
  int found() const { return found_; }

 private:
  Output& out_;                             // where the lines go
  const std::string typed_;                 // the key asked for, as typed
  const std::optional<std::string>& only_;  // the one value name to show, if any
  const std::string& separator_;            // between the strings of a REG_MULTI_SZ
  bool started_ = false;                    // the first key has come
  std::size_t stored_length_ = 0;           // the length of its stored path
  std::string current_;                     // the key being shown
  int found_ = 0;                           // values shown for `only_`
  int subkeys_ = 0;                         // subkeys listed
};

// export's writing of a walk, as it goes. Names that a .reg file could not carry back, and
// keys deeper than import takes, stop it with a message.
class ExportWriter : public vek::registry::TreeVisitor {
 public:
  explicit ExportWriter(vekreg::RegWriter& writer) : writer_(writer) {}

  LSTATUS Key(std::string_view path) override {
    current_ = vekreg::FullName(path);
    if (const char* problem = vek::registry::KeyPathProblem(path)) {
      // A key too deep is named by the first levels only.
      const std::string shown = current_.size() > 200 ? current_.substr(0, 200) + "..." : current_;
      return Stop("the key " + shown + " cannot be exported: " + problem);
    }
    return writer_.Key(current_) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
  }
  LSTATUS Value(std::string_view name, DWORD type, std::span<const BYTE> data) override {
    if (const char* problem = vek::registry::NameProblem(name, false)) {
      return Stop("the value \"" + std::string(name) + "\" of " + current_ +
                  " cannot be exported: " + problem);
    }
    return writer_.Value(name, type, data) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
  }
  LSTATUS Subkey(std::string_view) override { return ERROR_SUCCESS; }
  const std::string& why() const { return why_; }

 private:
  LSTATUS Stop(std::string why) {
    why_ = std::move(why);
    return kStopped;
  }

  vekreg::RegWriter& writer_;  // the file
  std::string current_;        // the key being written, by its full name
  std::string why_;            // why the walk was stopped
};

// ---- The commands ----

// Takes a separator switch's argument: one character (none given: the two characters \0).
std::string Separator(const Switches& sw, const char* name) {
  if (!sw.Has(name)) return "\\0";
  if (sw.Get(name).size() != 1) {
    throw Failure{"Invalid syntax: /" + std::string(name) + " takes a single character."};
  }
  return sw.Get(name);
}

int Query(const std::vector<std::string>& args) {
  const KeyArgument key = ParseKey(args.at(1));
  const Switches sw = ParseSwitches(args, 2, {"ve", "s"}, {"v", "se"});
  if (sw.Has("v") && sw.Has("ve")) throw Failure{"Invalid syntax: /v and /ve exclude each other."};
  const std::string separator = Separator(sw, "se");
  std::optional<std::string> only;
  if (sw.Has("v")) only = sw.Get("v");
  if (sw.Has("ve")) only = "";
  Output out;
  QueryPrinter printer(out, key, only, separator);
  const LSTATUS walked = vek::registry::Hive::Get().Walk(key.path, sw.Has("s"), printer);
  if (walked != ERROR_SUCCESS) {
    out.Flush();
    Check(walked);
  }
  if (only) {
    if (printer.found() == 0 && sw.Has("ve") && !sw.Has("s")) {
      // A key always has its default value, if only as one not set.
      out << "\n" << key.full << "\n    (Default)    REG_SZ    (value not set)\n";
    } else if (printer.found() == 0) {
      out.Flush();
      throw Failure{Describe(ERROR_FILE_NOT_FOUND)};
    }
    out << (sw.Has("s") ? "\nEnd of search: " + std::to_string(printer.found()) + " match(es) found.\n"
                        : "\n");
  }
  return 0;
}

int Add(const std::vector<std::string>& args) {
  const KeyArgument key = ParseKey(args.at(1));
  CheckKeyPath(key);
  const Switches sw = ParseSwitches(args, 2, {"ve", "f"}, {"v", "t", "d", "s"});
  if (sw.Has("v") && sw.Has("ve")) throw Failure{"Invalid syntax: /v and /ve exclude each other."};
  DWORD type = REG_SZ;
  if (sw.Has("t")) {
    const std::optional<DWORD> named = TypeFromName(sw.Get("t"));
    if (!named)
      throw Failure{"Invalid type: " + sw.Get("t") +
                    " (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_DWORD_BIG_ENDIAN, REG_QWORD, "
                    "REG_BINARY or REG_NONE)."};
    type = *named;
  }
  if (sw.Has("s") && type != REG_MULTI_SZ) throw Failure{"Invalid syntax: /s is for REG_MULTI_SZ data only."};
  const bool sets_value = sw.Has("v") || sw.Has("ve") || sw.Has("t") || sw.Has("d");
  const std::string name = sw.Has("v") ? sw.Get("v") : "";
  if (const char* problem = vek::registry::NameProblem(name, false)) {
    throw Failure{"Invalid value name: " + std::string(problem) + "."};
  }
  const std::vector<BYTE> data = BuildData(type, sw.Has("d") ? sw.Get("d") : "", Separator(sw, "s"));
  HKEY existing = nullptr;
  if (sets_value && !sw.Has("f") &&
      RegOpenKeyExA(HKEY_CURRENT_USER, key.path.c_str(), 0, KEY_QUERY_VALUE, &existing) == ERROR_SUCCESS) {
    const vekreg::OpenKey open(existing);
    if (ReadValue(open.get(), name)) {
      Confirm("Value " + (name.empty() ? std::string("(Default)") : name) + " exists, overwrite", "/f");
    }
  }

  vek::registry::Transaction transaction;
  HKEY handle = nullptr;
  Check(RegCreateKeyExA(HKEY_CURRENT_USER, key.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                        nullptr));
  const vekreg::OpenKey open(handle);
  if (sets_value) {
    Check(RegSetValueExA(open.get(), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())));
  }
  Check(transaction.Commit());
  std::cout << kSuccess << "\n";
  return 0;
}

int Delete(const std::vector<std::string>& args) {
  const KeyArgument key = ParseKey(args.at(1));
  const Switches sw = ParseSwitches(args, 2, {"ve", "va", "f"}, {"v"});
  if (sw.Has("v") + sw.Has("ve") + sw.Has("va") > 1) {
    throw Failure{"Invalid syntax: /v, /ve and /va exclude each other."};
  }
  const bool whole_key = !sw.Has("v") && !sw.Has("ve") && !sw.Has("va");
  if (whole_key && key.path.empty()) throw Failure{"HKEY_CURRENT_USER itself cannot be deleted."};
  vek::registry::Transaction transaction;
  const vekreg::OpenKey open = Open(key.path, KEY_ALL_ACCESS);
  if (whole_key) {
    if (!sw.Has("f")) Confirm("Permanently delete the registry key " + key.full, "/f");
    Check(RegDeleteTreeA(HKEY_CURRENT_USER, key.path.c_str()));
  } else if (sw.Has("va")) {
    if (!sw.Has("f")) Confirm("Delete all values under the registry key " + key.full, "/f");
    for (const vekreg::DumpedValue& value : Values(open.get())) {
      Check(RegDeleteValueA(open.get(), value.name.c_str()));
    }
  } else {
    const std::string name = sw.Has("v") ? sw.Get("v") : "";
    if (!ReadValue(open.get(), name)) throw Failure{Describe(ERROR_FILE_NOT_FOUND)};
    if (!sw.Has("f")) {
      Confirm("Delete the registry value " + (name.empty() ? std::string("(Default)") : name), "/f");
    }
    Check(RegDeleteValueA(open.get(), name.c_str()));
  }
  Check(transaction.Commit());
  std::cout << kSuccess << "\n";
  return 0;
}

// Refuses a path that names a directory where a file is wanted.
void CheckNotDirectory(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw Failure{path + " is a directory, not a .reg file."};
  }
}

// A file descriptor, closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;  // the descriptor, or -1
};

int Import(const std::vector<std::string>& args) {
  if (args.size() != 2) throw Failure{"Invalid syntax: vek-reg import FILE.reg"};
  const std::string& path = args[1];
  CheckNotDirectory(path);
  const Descriptor in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw Failure{"Cannot open " + path + ": " + std::strerror(errno) + "."};

  const std::string hive = vek::registry::Hive::Get().Path();
  const bool had_hive = !hive.empty() && access(hive.c_str(), F_OK) == 0;
  vekreg::RegReader reader([fd = in.get()](std::span<std::uint8_t> buffer) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      if (got >= 0 || errno != EINTR) return got;
    }
  });
  const vekreg::ImportResult imported = vekreg::Import(reader);
  if (imported.ok()) {
    std::cout << kSuccess << "\n";
    return 0;
  }
  // A hive that this import made, and that holds nothing since it failed, goes again.
  struct stat st {};
  if (!had_hive && stat(hive.c_str(), &st) == 0 && st.st_size == 0) unlink(hive.c_str());
  if (imported.bad_file) {
    throw Failure{path + ", line " + std::to_string(imported.line) + ": " + reader.error() +
                  ". Nothing was imported."};
  }
  if (imported.value_without_key) {
    throw Failure{path + ", line " + std::to_string(imported.line) +
                  ": The value has no key to go to. Nothing was imported."};
  }
  // Anything else is the hive's doing, not the file's.
  const std::string where =
      imported.line ? " (the hive failed at line " + std::to_string(imported.line) + " of " + path + ")" : "";
  throw Failure{Explain(imported.status) + " Nothing was imported" + where + "."};
}

int Export(const std::vector<std::string>& args) {
  if (args.size() < 3) throw Failure{"Invalid syntax: vek-reg export KEY FILE.reg [/y]"};
  const KeyArgument key = ParseKey(args[1]);
  const std::string& path = args[2];
  const Switches sw = ParseSwitches(args, 3, {"y"}, {});
  CheckNotDirectory(path);
  // The key must exist before anyone is asked about the file.
  Open(key.path, KEY_READ);
  if (!sw.Has("y") && access(path.c_str(), F_OK) == 0) {
    Confirm("File " + path + " already exists. Overwrite", "/y");
  }
  // Written beside the target and renamed over it once whole: a failed export leaves any
  // earlier file as it was.
  std::string temporary = path + ".XXXXXX";
  Descriptor out(mkstemp(temporary.data()));
  if (out.get() < 0) throw Failure{"Cannot write " + path + ": " + std::strerror(errno) + "."};
  // The file keeps the mode it had; a new one gets the mode the umask leaves.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat old {};
  const mode_t mode = stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~mask;
  bool written = fchmod(out.get(), mode) == 0;
  vekreg::RegWriter writer([&](std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t put = write(out.get(), bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    return true;
  });
  ExportWriter exporter(writer);
  const LSTATUS walked = vek::registry::Hive::Get().Walk(key.path, true, exporter);
  written = written && walked == ERROR_SUCCESS && writer.Finish();
  const int error = errno;
  written = close(out.release()) == 0 && written;
  if (written && rename(temporary.c_str(), path.c_str()) == 0) {
    std::cout << kSuccess << "\n";
    return 0;
  }
  unlink(temporary.c_str());
  if (walked == kStopped) throw Failure{"Nothing was exported: " + exporter.why() + "."};
  if (walked != ERROR_SUCCESS && walked != ERROR_WRITE_FAULT) Check(walked);
  throw Failure{"Cannot write " + path + ": " + std::strerror(error ? error : EIO) + "."};
}

// The usage of each command, as /? prints it.
constexpr struct {
  const char* command;
  const char* usage;
} kUsage[] = {
    {"query", "  vek-reg query  KEY [/v NAME | /ve] [/s] [/se SEPARATOR]\n"},
    {"add", "  vek-reg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"},
    {"delete", "  vek-reg delete KEY [/v NAME | /ve | /va] [/f]\n"},
    {"import", "  vek-reg import FILE.reg\n"},
    {"export", "  vek-reg export KEY FILE.reg [/y]\n"},
};

// The usage of `command`, or of every command when it is "".
std::string Usage(const std::string& command) {
  std::string text = "Usage:\n";
  for (const auto& entry : kUsage) {
    if (command.empty() || command == entry.command) text += entry.usage;
  }
  text += "KEY starts with HKCU\\ or HKEY_CURRENT_USER\\.\n";
  if (command.empty() || command == "add") {
    text +=
        "TYPE: REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD,\n"
        "REG_DWORD_BIG_ENDIAN, REG_QWORD, REG_BINARY or REG_NONE. The strings of a\n"
        "REG_MULTI_SZ are divided by \\0, or by the one character given with /s.\n";
  }
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string command;
  try {
    if (args.empty()) throw Failure{"Invalid syntax: no command given."};
    command = Lower(args[0]);
    if (command == "/?" || command == "-?") {
      std::cout << Usage("");
      return 0;
    }
    const bool known = std::any_of(std::begin(kUsage), std::end(kUsage),
                                   [&](const auto& entry) { return command == entry.command; });
    if (known && std::any_of(args.begin() + 1, args.end(),
                             [](const std::string& arg) { return arg == "/?" || arg == "-?"; })) {
      std::cout << Usage(command);
      return 0;
    }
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
    std::cout.flush();
    std::cerr << "ERROR: " << failure.message << "\n";
    if (failure.message.rfind("Invalid syntax", 0) == 0) {
      const bool known = std::any_of(std::begin(kUsage), std::end(kUsage),
                                     [&](const auto& entry) { return command == entry.command; });
      std::cerr << Usage(known ? command : "");
    }
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "ERROR: Not enough memory.\n";
    return 1;
  }
}
