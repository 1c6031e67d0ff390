// Process-level tests of vek-reg: the built tool run as a user runs it, on a temporary
// hive named by VEK_REGISTRY, with stdout, stderr and the exit code checked.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "old_hive.h"

namespace vek::testing {
namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;    // exit code
  std::string out;  // stdout
  std::string err;  // stderr
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Quote(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// UTF-16LE with a byte-order mark, for ASCII text.
std::string Utf16(const std::string& text) {
  std::string out = "\xFF\xFE";
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

class VekRegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vek-reg-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    hive_ = dir_ / "hive.sqlite3";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs vek-reg with `input` on its standard input (none: /dev/null) and `env` before it
  // (a command such as "env -u HOME").
  Result Run(const std::vector<std::string>& args, const fs::path& hive = {},
             const std::optional<std::string>& input = std::nullopt, const std::string& env = "") {
    const char* build = std::getenv("VEK_BUILD_DIR");
    std::string command = "VEK_REGISTRY=" + Quote((hive.empty() ? hive_ : hive).string()) + " " + env + " " +
                          Quote(std::string(build ? build : ".") + "/vek-reg");
    for (const std::string& arg : args) command += " " + Quote(arg);
    if (input) Write(dir_ / "stdin", *input);
    command += " <" + (input ? Quote((dir_ / "stdin").string()) : std::string("/dev/null")) + " >" +
               Quote((dir_ / "out").string()) + " 2>" + Quote((dir_ / "err").string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(dir_ / "out"), Read(dir_ / "err")};
  }

  Result Import(const std::string& bytes, const fs::path& hive = {}) {
    Write(dir_ / "in.reg", bytes);
    return Run({"import", (dir_ / "in.reg").string()}, hive);
  }

  fs::path dir_;   // the test's folder
  fs::path hive_;  // the hive file in it
};

// A hive as vek-reg made them before hives were stamped, with one key and its value.
const std::string kUnstampedSchema =
    std::string(kOldHiveSchema) +
    "INSERT INTO keys(id, parent, name) VALUES(2, 1, 'Kept');"
    "INSERT INTO vals(key, name, type, data) VALUES(2, 'v', 4, x'07000000');";

// Runs `sql` on the SQLite file at `path` through a connection of the test's own.
void Sql(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

std::int64_t Pragma(const fs::path& path, const char* name) {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  std::int64_t value = -1;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, ("PRAGMA " + std::string(name)).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    value = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

const std::string kNul(1, '\0');

constexpr const char* kOk = "The operation completed successfully.\n";

const std::string kSettings =
    "[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory]\r\n"
    "\"State\"=dword:00000001\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek]\r\n"
    "; the number of entries\r\n"
    "\"NoDays\"=dword:7\r\n"
    "\"Big\"=hex(b):00,01,00,00,00,00,00,00\r\n"
    "\"Bin\"=hex:de,ad,\\\r\n"
    "  be,ef\r\n"
    "@=\"C:\\\\pics\\\\a \\\"b\\\".bmp\"\r\n"
    "\"Empty\"=\"\"\r\n"
    "\"None\"=hex(0):\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\0]\r\n"
    "\"Picture\"=\"/home/u/0.bmp\"\r\n";

const std::string kVekValues =
    "\n"
    "HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\n"
    "    NoDays    REG_DWORD    0x7\n"
    "    Big    REG_QWORD    0x100\n"
    "    Bin    REG_BINARY    DEADBEEF\n"
    "    (Default)    REG_SZ    C:\\pics\\a \"b\".bmp\n"
    "    Empty    REG_SZ    \n"
    "    None    REG_NONE    \n";
const std::string kQueried = kVekValues + "\nHKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\0\n";

// Both file formats import to the same hive, and query prints it as reg does, byte for
// byte; text data of version 5 files is UTF-16, of REGEDIT4 files 8-bit.
TEST_F(VekRegTest, ImportsBothFormatsAndQueriesAsRegPrints) {
  const struct {
    const char* format;
    std::string file;
    std::string multi;  // REG_MULTI_SZ "a", "b" in the format's encoding
  } cases[] = {
      {"REGEDIT4", "REGEDIT4\r\n\r\n" + kSettings, "hex(7):61,00,62,00,00"},
      {"version 5, UTF-16", Utf16("Windows Registry Editor Version 5.00\r\n\r\n" + kSettings),
       "hex(7):61,00,00,00,62,00,00,00,00,00,00,00"},
      {"version 5, UTF-8", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n" + kSettings,
       "hex(7):61,00,00,00,62,00,00,00,00,00,00,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    fs::remove(hive_);
    Result r = Import(c.file);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(r.err, "");
    r = Run({"query", "HKCU\\Software\\Torvelin\\Quillory\\Vek"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kQueried);

    r = Import(c.format[0] == 'R'
                   ? "REGEDIT4\n[HKCU\\M]\n\"m\"=" + c.multi + "\n"
                   : Utf16("Windows Registry Editor Version 5.00\n[HKCU\\M]\n\"m\"=" + c.multi + "\n"));
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run({"query", "HKEY_CURRENT_USER\\m", "/v", "M"});
    EXPECT_EQ(r.out, "\nHKEY_CURRENT_USER\\m\n    m    REG_MULTI_SZ    a\\0b\n\n");
  }
  const Result r = Run({"query", "HKCU\\Software\\Torvelin", "/s"});
  EXPECT_EQ(r.out,
            "\nHKEY_CURRENT_USER\\Software\\Torvelin\n"
            "\nHKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\n    State    REG_DWORD    0x1\n" +
                kVekValues +
                "\nHKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\0\n"
                "    Picture    REG_SZ    /home/u/0.bmp\n");
}

// Export writes a file that import reads back to the same hive: the same bytes, types and
// order, also for data that is not text or not UTF-8, and exporting again gives the same file.
TEST_F(VekRegTest, ExportImportRoundTrip) {
  ASSERT_EQ(Import("REGEDIT4\n\n" + kSettings +
                   "[HKCU\\Software\\Torvelin\\Quillory\\Vek\\1]\n"
                   "\"Latin1\"=\"caf\xE9\"\n"
                   "\"Utf8\"=\"caf\xC3\xA9\"\n"
                   "\"NoNul\"=hex(1):61,62\n"
                   "\"Lines\"=hex(1):61,0a,62,00\n"
                   "\"Short\"=hex(4):07\n"
                   "\"Exp\"=hex(2):25,48,4f,4d,45,25,00\n"
                   "\"Odd\"=hex(12345):01\n"
                   "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,"
                   "19,1a,1b,1c,1d,1e,1f,20\n")
                .code,
            0);
  const Result first = Run({"export", "HKCU\\Software", (dir_ / "a.reg").string()});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, kOk);
  const std::string exported = Read(dir_ / "a.reg");
  EXPECT_EQ(exported.substr(0, 2), "\xFF\xFE");

  const fs::path copy = dir_ / "copy.sqlite3";
  ASSERT_EQ(Run({"import", (dir_ / "a.reg").string()}, copy).code, 0);
  ASSERT_EQ(Run({"export", "HKCU\\Software", (dir_ / "b.reg").string()}, copy).code, 0);
  EXPECT_EQ(Read(dir_ / "b.reg"), exported);
  const Result original = Run({"query", "HKCU\\Software", "/s"});
  const Result copied = Run({"query", "HKCU\\Software", "/s"}, copy);
  EXPECT_EQ(copied.out, original.out);
  // REGEDIT4 text that is not UTF-8 is Windows-1252, stored as UTF-8.
  EXPECT_NE(original.out.find("    Latin1    REG_SZ    caf\xC3\xA9\n"), std::string::npos);

  // An existing file is only overwritten with /y (there is nobody to ask).
  EXPECT_EQ(Run({"export", "HKCU\\Software", (dir_ / "a.reg").string()}).code, 1);
  EXPECT_EQ(Run({"export", "HKCU\\Software", (dir_ / "a.reg").string(), "/y"}).code, 0);
}

// A file with an error changes nothing, and the message names its line.
TEST_F(VekRegTest, BadFilesChangeNothingAndNameTheLine) {
  ASSERT_EQ(Import("REGEDIT4\n[HKCU\\Keep]\n\"v\"=dword:1\n").code, 0);
  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      {"", "line 1: the file is empty"},
      {"REGEDIT5\n", "line 1: the file must begin with"},
      {"REGEDIT4\n\n\"v\"=dword:2\n", "line 3: a value comes before any [KEY]"},
      {"REGEDIT4\n[HKCU\\Keep]\n\"v\"=dword:2\n\"w\"=dword:123456789\n",
       "line 4: dword: must be followed by 1 to 8 hex digits"},
      {"REGEDIT4\n[HKCU\\Keep]\n\"v\"=dword:2\n\"w\"=\"open\n",
       "line 4: a quoted string has no closing quote"},
      {"REGEDIT4\n[HKCU\\Keep]\n\"v\"=hex:01,\\\n  zz\n", "line 3: hex data must be bytes"},
      {"REGEDIT4\n[HKCU\\Keep]\n\"w\"=\"a\\nb\"\n", "line 3: a backslash in a quoted string"},
      {"REGEDIT4\n[HKCU\\Keep]\n\"v\"=dword:2\n[HKEY_LOCAL_MACHINE\\Software]\n",
       "line 4: only keys below HKEY_CURRENT_USER"},
      {"REGEDIT4\n[HKCU\\Keep\n", "line 2: a key line has no closing ]"},
      {"REGEDIT4\n[-HKCU\\Keep]\n\"v\"=dword:2\n", "line 3: a value inside a [-KEY] section"},
      {"REGEDIT4\n[HKCU\\Keep]\nv=1\n", "line 3: expected [KEY]"},
      {Utf16("Windows Registry Editor Version 5.00\r\n[HKCU\\Keep]\r\n\"v\"=dword:2\r\n\"t\"=hex(2):41\r\n"),
       "line 4: UTF-16 text data must have an even number of bytes"},
      // Names that would be cut short, that an export could not carry back, or past the
      // platform's limits, named with the limit.
      {"REGEDIT4\n[HKCU\\Keep]\n\"v\"=dword:2\n\"a" + kNul + "b\"=dword:1\n",
       "line 4: a name holds a NUL character"},
      {Utf16("Windows Registry Editor Version 5.00\r\n[HKCU\\Keep]\r\n\"a" + kNul + "b\"=dword:1\r\n"),
       "line 3: a name holds a NUL character"},
      {"REGEDIT4\n[HKCU\\Keep" + kNul + "x]\n", "line 2: a name holds a NUL character"},
      {"REGEDIT4\n[HKCU\\Keep]\n\"a\rb\"=dword:1\n", "line 3: a name holds a line break"},
      {"REGEDIT4\n[HKCU\\Keep\\a\rb]\n", "line 2: a name holds a line break"},
      {"REGEDIT4\n[HKCU" +
           [] {
             std::string p;
             for (int i = 0; i < 513; ++i) p += "\\k";
             return p;
           }() +
           "]\n",
       "line 2: the key is more than 512 levels deep"},
      {"REGEDIT4\n[HKCU\\" + std::string(256, 'k') + "]\n",
       "line 2: a key name is longer than 255 characters"},
      {"REGEDIT4\n[HKCU\\Keep]\n\"" + std::string(16384, 'v') + "\"=dword:1\n",
       "line 3: a value name is longer than 16,383 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const Result r = Import(c.file);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(Run({"query", "HKCU\\Keep"}).out, "\nHKEY_CURRENT_USER\\Keep\n    v    REG_DWORD    0x1\n");
  }
}

// A missing bad input file never creates the hive.
TEST_F(VekRegTest, FailedImportLeavesAMissingHiveMissing) {
  EXPECT_EQ(Import("REGEDIT4\n[HKCU\\A]\n\"v\"=nonsense\n").code, 1);
  EXPECT_FALSE(fs::exists(hive_));
  const Result r = Run({"query", "HKCU\\A"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "ERROR: The system was unable to find the specified registry key or value.\n");
  EXPECT_FALSE(fs::exists(hive_));
}

// add and delete: without /f, nothing is overwritten or deleted when there is no terminal
// to ask; with /f it is. Data is parsed per type.
TEST_F(VekRegTest, AddAndDeleteFollowTheForceSwitch) {
  const std::string key = "HKCU\\Software\\T";
  const struct {
    std::vector<std::string> args;
    int code;
    std::string shown;  // the value line afterwards ("" when it is gone)
  } steps[] = {
      {{"add", key, "/v", "N", "/t", "REG_DWORD", "/d", "0x1F"}, 0, "    N    REG_DWORD    0x1f\n"},
      {{"add", key, "/v", "N", "/t", "REG_DWORD", "/d", "5"}, 1, "    N    REG_DWORD    0x1f\n"},
      {{"add", key, "/v", "N", "/t", "REG_DWORD", "/d", "4294967296", "/f"},
       1,
       "    N    REG_DWORD    0x1f\n"},
      {{"add", key, "/v", "N", "/t", "reg_qword", "/d", "18446744073709551615", "/f"},
       0,
       "    N    REG_QWORD    0xffffffffffffffff\n"},
      {{"add", key, "/v", "N", "/t", "REG_MULTI_SZ", "/d", "a\\0b", "/f"},
       0,
       "    N    REG_MULTI_SZ    a\\0b\n"},
      {{"add", key, "/v", "N", "/t", "REG_BINARY", "/d", "00fF", "/f"}, 0, "    N    REG_BINARY    00FF\n"},
      {{"add", key, "/v", "N", "/t", "REG_BINARY", "/d", "0", "/f"}, 1, "    N    REG_BINARY    00FF\n"},
      {{"add", key, "/v", "N", "/t", "REG_WORD", "/f"}, 1, "    N    REG_BINARY    00FF\n"},
      {{"add", key, "/v", "N", "/d", "text", "/f"}, 0, "    N    REG_SZ    text\n"},
      {{"delete", key, "/v", "N"}, 1, "    N    REG_SZ    text\n"},
      {{"delete", key, "/v", "N", "/f"}, 0, ""},
      {{"delete", key, "/v", "N", "/f"}, 1, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.args[0] + " " + step.args.back());
    const Result r = Run(step.args);
    EXPECT_EQ(r.code, step.code) << r.err;
    if (step.code == 0) {
      EXPECT_EQ(r.out, kOk);
    } else {
      EXPECT_EQ(r.out.find(kOk), std::string::npos);
      EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u);
    }
    EXPECT_EQ(Run({"query", key}).out, "\nHKEY_CURRENT_USER\\Software\\T\n" + step.shown);
  }
  ASSERT_EQ(Run({"add", key + "\\Sub", "/ve", "/d", "x"}).code, 0);
  Result r = Run({"delete", key});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("/f"), std::string::npos);
  EXPECT_EQ(Run({"query", key + "\\sub", "/ve"}).out,
            "\nHKEY_CURRENT_USER\\Software\\T\\sub\n    (Default)    REG_SZ    x\n\n");
  EXPECT_EQ(Run({"delete", key, "/f"}).code, 0);
  EXPECT_EQ(Run({"query", key}).code, 1);
  EXPECT_EQ(Run({"query", "HKCU\\Software"}).out, "\nHKEY_CURRENT_USER\\Software\n");
}

// Other roots and malformed commands are refused with a clear message.
TEST_F(VekRegTest, RefusesOtherRootsAndBadSyntax) {
  const std::vector<std::string> cases[] = {
      {"query", "HKLM\\Software"},
      {"add", "HKEY_LOCAL_MACHINE\\Software", "/f"},
      {"query", "Software\\X"},
      {"query", "HKCU\\X", "/v"},
      {"query", "HKCU\\X", "/q"},
      {"frobnicate", "HKCU\\X"},
      {},
  };
  for (const auto& args : cases) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
  }
  EXPECT_FALSE(fs::exists(hive_));
}

// A key is named alike on the command line and in a .reg file: either root in any case,
// trailing backslashes dropped, no empty name, no other root.
TEST_F(VekRegTest, KeysAreNamedAlikeInCommandsAndFiles) {
  const struct {
    std::string key;
    bool accepted;
  } cases[] = {
      {"hkcu\\Named", true},    {"Hkey_Current_User\\Named\\", true}, {"HKCU\\Named\\\\\\", true},
      {"HKCU\\\\Named", false}, {"HKCU\\Named\\\\Below", false},      {"HKLM\\Named", false},
      {"HKCUX\\Named", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const int expected = c.accepted ? 0 : 1;
    EXPECT_EQ(Run({"add", c.key, "/f"}).code, expected);
    EXPECT_EQ(Import("REGEDIT4\n[" + c.key + "]\n").code, expected);
  }
  EXPECT_EQ(Run({"query", "HKCU", "/s"}).out, "\nHKEY_CURRENT_USER\n\nHKEY_CURRENT_USER\\Named\n");
}

// The limits themselves are allowed: 512 levels, a key name of 255 characters (counted as
// characters, not bytes), a value name of 16,383.
TEST_F(VekRegTest, NamesAtTheLimitsImportAndExport) {
  std::string deep = "HKEY_CURRENT_USER";
  for (int i = 0; i < 512; ++i) deep += "\\k";
  std::string accented;
  for (int i = 0; i < 255; ++i) accented += "\xC3\xA9";
  const std::string file = "Windows Registry Editor Version 5.00\n[" + deep + "]\n[HKCU\\" + accented +
                           "]\n\"" + std::string(16383, 'v') + "\"=dword:1\n";
  const Result r = Import(file);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Run({"export", "HKCU", (dir_ / "all.reg").string()}).code, 0);
  EXPECT_EQ(Run({"import", (dir_ / "all.reg").string()}, dir_ / "copy.sqlite3").code, 0);
}

// A comment ends its line whatever it ends with; only hex data goes on past a backslash.
TEST_F(VekRegTest, CommentsEndTheirLineAndOnlyHexDataGoesOn) {
  const Result r = Import(
      "REGEDIT4\n[HKCU\\C]\n"
      "\"a\"=dword:1 ; see C:\\\n"
      "\"b\"=\"kept\"\n"
      "\"h\"=hex:01,\\\n"
      "  02 ; the end \\\n"
      "\"s\"=\"after\"\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Run({"query", "HKCU\\C"}).out,
            "\nHKEY_CURRENT_USER\\C\n    a    REG_DWORD    0x1\n    b    REG_SZ    kept\n"
            "    h    REG_BINARY    0102\n    s    REG_SZ    after\n");
}

// A hive says what it is. Any other file, SQLite or not, is refused by every command and
// left byte for byte as it was; a hive made before the stamp keeps its data and is stamped
// by its next write.
TEST_F(VekRegTest, OnlyHivesAreReadOrWritten) {
  const fs::path other = dir_ / "other.sqlite3";
  const struct {
    const char* what;
    std::string sql;   // how the file is made with SQLite ("" for `text`)
    std::string text;  // or its bytes
    std::string message;
  } cases[] = {
      {"another program's database", "CREATE TABLE notes(x); INSERT INTO notes VALUES('mine');", "",
       "other.sqlite3 is not a vek registry hive"},
      {"our tables with one column more",
       std::string(kUnstampedSchema) + "ALTER TABLE vals ADD COLUMN extra;", "",
       "is not a vek registry hive"},
      {"a newer hive",
       std::string(kUnstampedSchema) + "PRAGMA application_id = 1449487186; PRAGMA user_version = 9;", "",
       "was made by a newer version of vek"},
      {"a text file", "", "not a database at all\n", "is not a vek registry hive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(other);
    if (c.sql.empty()) {
      Write(other, c.text);
    } else {
      Sql(other, c.sql);
    }
    const std::string before = Read(other);
    Write(dir_ / "in.reg", "REGEDIT4\n[HKCU\\X]\n\"v\"=dword:1\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", "HKCU\\X", "/v", "v", "/d", "1"},
          {"import", (dir_ / "in.reg").string()},
          {"query", "HKCU\\Kept"},
          {"delete", "HKCU\\Kept", "/f"}}) {
      const Result r = Run(args, other);
      EXPECT_EQ(r.code, 1) << args[0];
      EXPECT_NE(r.err.find(c.message), std::string::npos) << args[0] << ": " << r.err;
    }
    EXPECT_TRUE(Read(other) == before) << "the file changed";
  }

  const fs::path old = dir_ / "old.sqlite3";
  Sql(old, kUnstampedSchema);
  EXPECT_EQ(Run({"query", "HKCU\\Kept"}, old).out, "\nHKEY_CURRENT_USER\\Kept\n    v    REG_DWORD    0x7\n");
  EXPECT_EQ(Pragma(old, "application_id"), 0);
  ASSERT_EQ(Run({"add", "HKCU\\Kept", "/v", "w", "/d", "x"}, old).code, 0);
  EXPECT_EQ(Pragma(old, "application_id"), 0x56656B52);
  EXPECT_EQ(Pragma(old, "user_version"), 2);
  EXPECT_EQ(Run({"query", "HKCU\\Kept"}, old).out,
            "\nHKEY_CURRENT_USER\\Kept\n    v    REG_DWORD    0x7\n    w    REG_SZ    x\n");
}

// Keys edited by hand into a cycle are an error that names the hive, for a walk and for a
// deletion alike, and nothing is changed.
TEST_F(VekRegTest, KeysInACycleAreAnErrorNotAHang) {
  const struct {
    const char* what;
    const char* edit;
    std::vector<std::vector<std::string>> refused;  // commands that meet the cycle
  } cases[] = {
      {"the root below one of its keys",
       "UPDATE keys SET parent = 2 WHERE id = 1;",
       {{"query", "HKCU", "/s"},
        {"query", "HKCU\\Kept", "/s"},
        {"export", "HKCU\\Kept", "x.reg"},
        {"delete", "HKCU\\Kept", "/f"}}},
      {"the root its own parent",
       "UPDATE keys SET parent = 1 WHERE id = 1;",
       {{"query", "HKCU", "/s"}, {"export", "HKCU", "x.reg"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(hive_);
    Sql(hive_,
        std::string(kUnstampedSchema) + "INSERT INTO keys(id, parent, name) VALUES(3, 2, 'Sub');" + c.edit);
    const std::string before = Read(hive_);
    for (std::vector<std::string> args : c.refused) {
      if (args[0] == "export") args[2] = (dir_ / args[2]).string();
      const Result r = Run(args);
      EXPECT_EQ(r.code, 1) << args[0];
      EXPECT_NE(r.err.find(hive_.string() + " is damaged: its keys form a cycle"), std::string::npos)
          << args[0] << ": " << r.err;
    }
    EXPECT_TRUE(Read(hive_) == before) << "the hive changed";
    EXPECT_FALSE(fs::exists(dir_ / "x.reg"));
  }
}

// A hive that already holds a name with a line break is not exported into a file that
// could not be imported; no file is left behind.
TEST_F(VekRegTest, ExportRefusesNamesAFileCannotCarry) {
  const struct {
    const char* what;
    const char* edit;
  } cases[] = {
      {"key name", "INSERT INTO keys(parent, name) VALUES(2, 'a' || char(10) || 'b');"},
      {"value name", "INSERT INTO vals(key, name, type, data) VALUES(2, 'a' || char(13) || 'b', 1, x'00');"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(hive_);
    Sql(hive_, std::string(kUnstampedSchema) + c.edit);
    const Result r = Run({"export", "HKCU", (dir_ / "x.reg").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("a name holds a line break"), std::string::npos) << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 3) << "hive, out, err only";
  }
}

// reg's conventions, one command after another on one hive: usage, the value types and
// separators, answers on standard input, the default value not set, stored spelling on
// export, and messages that say what is wrong.
TEST_F(VekRegTest, ConventionsOfReg) {
  fs::create_directory(dir_ / "folder");
  Write(dir_ / "plain", "");
  Write(dir_ / "in.reg", "REGEDIT4\n[HKCU\\Software\\MyCo]\n\"New\"=dword:1\n");
  const std::string key = "HKCU\\Software\\MyCo";
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> input;  // standard input (none: /dev/null)
    std::string env;                   // run under this command
    int code;
    std::string out;  // contained in stdout
    std::string err;  // contained in stderr
  } steps[] = {
      {{"/?"}, {}, "", 0, "vek-reg export KEY FILE.reg", ""},
      {{"add", "/?"}, {}, "", 0, "REG_DWORD_BIG_ENDIAN", ""},
      {{"add", key, "/v", "MRU", "/t", "REG_MULTI_SZ", "/d", "fax\\0mail\\0"}, {}, "", 0, "", ""},
      {{"query", key, "/v", "MRU"}, {}, "", 0, "    MRU    REG_MULTI_SZ    fax\\0mail\n", ""},
      {{"add", key, "/v", "Hash", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#b#c"}, {}, "", 0, "", ""},
      {{"query", key, "/v", "Hash", "/se", ","}, {}, "", 0, "    Hash    REG_MULTI_SZ    a,b,c\n", ""},
      {{"add", key, "/v", "Big", "/t", "REG_DWORD_BIG_ENDIAN", "/d", "0x01020304"}, {}, "", 0, "", ""},
      {{"query", key, "/v", "Big"}, {}, "", 0, "    Big    REG_DWORD_BIG_ENDIAN    0x1020304\n", ""},
      {{"query", key, "/ve"},
       {},
       "",
       0,
       "\nHKEY_CURRENT_USER\\Software\\MyCo\n    (Default)    REG_SZ    (value not set)\n\n",
       ""},
      {{"add", key, "/v", "Bin", "/t", "REG_BINARY", "/d", "01 02"}, {}, "", 1, "", "spaces are not allowed"},
      {{"delete", key, "/v", "Big"}, "n\n", "", 1, "(Yes/No)?", "Cancelled"},
      {{"delete", key, "/v", "Big"}, "y\n", "", 0, "The operation completed successfully.", ""},
      {{"export", "hkcu\\SOFTWARE\\myco", (dir_ / "e.reg").string()}, {}, "", 0, "", ""},
      {{"export", key, (dir_ / "e.reg").string()}, {}, "", 1, "", "/y"},
      {{"export", key, (dir_ / "folder").string(), "/y"}, {}, "", 1, "", "folder is a directory"},
      {{"import", (dir_ / "folder").string()}, {}, "", 1, "", "folder is a directory"},
      {{"add", key},
       {},
       "env -u VEK_REGISTRY -u HOME -u XDG_CONFIG_HOME",
       1,
       "",
       "There is no place for the hive"},
      {{"add", key},
       {},
       "env VEK_REGISTRY=" + (dir_ / "plain" / "h.sqlite3").string(),
       1,
       "",
       "its folder " + (dir_ / "plain").string() + " cannot be made (Not a directory)"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.args[0] + " " + step.args.back());
    const Result r = Run(step.args, {}, step.input, step.env);
    EXPECT_EQ(r.code, step.code) << r.err;
    EXPECT_NE(r.out.find(step.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(step.err), std::string::npos) << r.err;
  }
  // The export names the key as stored, whatever spelling was typed.
  EXPECT_NE(Read(dir_ / "e.reg").find(Utf16("[HKEY_CURRENT_USER\\Software\\MyCo]").substr(2)),
            std::string::npos);

  // An export over a file keeps the file's mode.
  ASSERT_EQ(chmod((dir_ / "e.reg").c_str(), 0600), 0);
  ASSERT_EQ(Run({"export", key, (dir_ / "e.reg").string(), "/y"}).code, 0);
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "e.reg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A hive that cannot be written is blamed, by its path, not the .reg file.
  ASSERT_EQ(chmod(hive_.c_str(), 0400), 0);
  const Result r = Run({"import", (dir_ / "in.reg").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Access is denied (hive: " + hive_.string() + ")"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vek::testing
