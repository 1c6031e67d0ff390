// Hostile hives for the real vek: every value the program reads with every type and many
// lengths, keys missing at each level, hive files that are not what they claim, and entry
// paths to files that are not what they claim. Every run exits 0 in time, prints nothing, and changes nothing
// in the hive but Day, which it leaves or sets to today's day of the month.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vek_process.h"
#include "x_server.h"

namespace vek::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNow = "2024-03-05 12:00:00";  // today's entry is entry 1
constexpr const char* kToday = "\"Day\"=dword:00000005";

// One value of the settings: its key (below the product key) and name.
struct Slot {
  const char* key;
  const char* name;
};
constexpr Slot kState{"", "State"}, kDay{"\\Vek", "Day"}, kNoDays{"\\Vek", "NoDays"},
    kLow{"\\Vek\\LastDate", "Low"}, kHigh{"\\Vek\\LastDate", "High"}, kPicture{"\\Vek\\1", "Picture"},
    kSound{"\\Vek\\1", "Sound"};

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += (c == '\\' || c == '"') ? std::string{'\\', c} : std::string{c};
  return out + "\"";
}

// hex(type):.. for any type and bytes.
std::string Hex(std::uint32_t type, const std::string& bytes) {
  char head[24];
  std::snprintf(head, sizeof head, "hex(%x):", type);
  std::string out = head;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", static_cast<unsigned char>(bytes[i]));
    out += byte;
  }
  return out;
}

// The settings that let today's popup through, as a REGEDIT4 file. `replace` gives a slot
// other data ("" leaves the value out); `drop` leaves a whole key out (its subkeys stay).
struct Settings {
  std::string picture = "/nonexistent/1.bmp";
  std::string sound = "/nonexistent/1.wav";
  const Slot* replaced = nullptr;
  std::string data;                   // the replacement, after "name"=
  const char* dropped_key = nullptr;  // a key left out, below the product key ("" for itself)

  std::string Reg() const {
    struct Value {
      const Slot* slot;
      std::string data;
    };
    const std::vector<std::pair<std::string, std::vector<Value>>> keys = {
        {"", {{&kState, "dword:00000001"}}},
        {"\\Vek", {{&kNoDays, "dword:00000007"}, {&kDay, "dword:00000004"}}},
        // 2024-03-02 20:00 UTC.
        {"\\Vek\\LastDate", {{&kLow, "dword:3514a000"}, {&kHigh, "dword:01da6cdc"}}},
        {"\\Vek\\0", {{nullptr, "\"Picture\"=" + Quoted(picture)}}},
        {"\\Vek\\1", {{&kPicture, Quoted(picture)}, {&kSound, Quoted(sound)}}},
        {"\\Vek\\2", {{nullptr, "\"Sound\"=" + Quoted(sound)}}},
    };
    std::string reg = "REGEDIT4\r\n";
    for (const auto& [key, values] : keys) {
      if (dropped_key && key == dropped_key) continue;
      reg += "\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory" + key + "]\r\n";
      for (const Value& value : values) {
        if (!value.slot) {
          reg += value.data + "\r\n";
          continue;
        }
        const bool mine = value.slot == replaced;
        if (mine && data.empty()) continue;
        reg += std::string("\"") + value.slot->name + "\"=" + (mine ? data : value.data) + "\r\n";
      }
    }
    return reg;
  }
};

// The export as 8-bit text with every line of Day taken out, and those lines apart.
std::string WithoutDay(const std::string& exported, std::string* day) {
  std::string text;
  for (std::size_t i = 2; i + 1 < exported.size(); i += 2) text += exported[i];  // UTF-16LE, ASCII here
  std::istringstream lines(text);
  std::string kept;
  bool in_day = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("\"Day\"=", 0) == 0) in_day = true;
    (in_day ? *day : kept) += line + "\n";
    if (in_day && (line.empty() || line.back() != '\\')) in_day = false;
  }
  return kept;
}

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Thousands of imports and stamps, none of them about surviving a crash: in memory,
    // where the system has a memory file system, their syncs cost nothing.
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    const auto base = std::filesystem::is_directory(memory, error) && access(memory.c_str(), W_OK) == 0
                          ? memory
                          : std::filesystem::temp_directory_path();
    folder_ =
        std::make_unique<VekFolder>(::testing::UnitTest::GetInstance()->current_test_info()->name(), base);
  }

  // Imports the settings, runs vek, and checks the run and what it left.
  void Check(const Settings& settings) {
    const Outcome imported = folder_->Import(settings.Reg());
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    std::string day_before, day_after;
    const std::string before = WithoutDay(folder_->Export(), &day_before);
    const Outcome run = folder_->RunVek(kNow);
    EXPECT_FALSE(run.hung) << "vek did not end";
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(WithoutDay(folder_->Export(), &day_after), before) << "vek wrote more than Day";
    if (day_after != day_before) {
      EXPECT_EQ(day_after, std::string(kToday) + "\n");
    }
  }

  std::unique_ptr<VekFolder> folder_;
};

// Every value the program reads, with every type and lengths around 4 bytes and around a
// path's 260, the numbers as a 1 zero-extended, the paths as text with and without their NUL.
TEST_F(Hostile, EveryValueTypeAndLength) {
  const std::uint32_t types[] = {0, 1, 2, 3, 4, 5, 6, 7, 11, 0x12345678};
  const std::size_t lengths[] = {0, 1, 3, 4, 5, 259, 260, 261, 4096};
  for (const Slot* slot : {&kState, &kDay, &kNoDays, &kLow, &kHigh, &kPicture, &kSound}) {
    const bool path = slot == &kPicture || slot == &kSound;
    for (const bool nul : path ? std::vector<bool>{true, false} : std::vector<bool>{true}) {
      for (const std::uint32_t type : types) {
        for (const std::size_t length : lengths) {
          std::string bytes(length, path ? 'a' : '\0');
          if (!path && length > 0) bytes[0] = 1;
          if (path && nul && length > 0) bytes.back() = '\0';
          SCOPED_TRACE(std::string(slot->name) + " type " + std::to_string(type) + " length " +
                       std::to_string(length) + (path && !nul ? " without NUL" : ""));
          Settings settings;
          settings.replaced = slot;
          settings.data = Hex(type, bytes);
          Check(settings);
        }
      }
    }
  }
}

// Every key and value missing in turn.
TEST_F(Hostile, KeysAndValuesMissing) {
  for (const char* key : {"", "\\Vek", "\\Vek\\LastDate", "\\Vek\\1"}) {
    SCOPED_TRACE(std::string("key missing: product") + key);
    Settings settings;
    settings.dropped_key = key;
    Check(settings);
  }
  for (const Slot* slot : {&kState, &kDay, &kNoDays, &kLow, &kHigh, &kPicture, &kSound}) {
    SCOPED_TRACE(std::string("value missing: ") + slot->name);
    Settings settings;
    settings.replaced = slot;
    Check(settings);
  }
}

// Hive files that are not what they claim: another program's database and a text file are
// a missing registry to vek, a 16 MiB State is no switch that is on, and keys whose parent
// was deleted by hand do not stop the lookups. Each run ends silently, and the first three leave the
// file byte for byte as it was.
TEST_F(Hostile, HiveFilesThatAreNotWhatTheyClaim) {
  const auto edit = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder_->hive().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  const struct {
    const char* what;
    const char* sql;   // run on the imported settings ("" for none)
    const char* text;  // or the file's whole text, instead of the settings
    bool unchanged;    // the file stays byte for byte
  } cases[] = {
      {"another program's database",
       "DROP TABLE vals; DROP TABLE tree; CREATE TABLE notes(x);"
       " PRAGMA application_id = 0; PRAGMA user_version = 0;",
       nullptr, true},
      {"a text file", "", "State=1\n", true},
      {"a 16 MiB State", "UPDATE vals SET data = zeroblob(16 << 20) WHERE name = 'State';", nullptr, true},
      {"keys cut off from their parent", "DELETE FROM tree WHERE path = '\\Software';", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome imported = folder_->Import(Settings().Reg());
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    if (c.text) {
      std::ofstream(folder_->hive(), std::ios::binary | std::ios::trunc) << c.text;
    } else {
      edit(c.sql);
    }
    std::ifstream in(folder_->hive(), std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(in), {}};
    const Outcome run = folder_->RunVek(kNow);
    EXPECT_FALSE(run.hung) << "vek did not end";
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    std::ifstream again(folder_->hive(), std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(again), {}};
    if (c.unchanged) {
      EXPECT_TRUE(after == before) << "vek wrote to the file";
    }
  }
}

// Entry paths to files that are not what their names say, on a display of the test's own
// so that the popup is made and reads them; the sound is played by SDL's dummy driver.
TEST_F(Hostile, FilesThatAreNotWhatTheyClaim) {
  if (!XServer::Available()) GTEST_SKIP() << "no Xvfb";
  const auto server = XServer::Start("640x480x24");
  ASSERT_NE(server, nullptr);
  folder_->UseDisplay(server->name());
  const fs::path dir = folder_->path();

  // A 2 × 2 24-bit bitmap and 40 ms of 8-bit mono sound.
  std::string bmp = std::string("BM") + std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0", 12) +
                    std::string("\x28\0\0\0\2\0\0\0\2\0\0\0\1\0\x18\0", 16) + std::string(24, '\0') +
                    std::string(16, '\x7f');
  std::string wav = std::string("RIFF") + std::string("\x4c\x01\0\0", 4) + "WAVEfmt " +
                    std::string("\x10\0\0\0\1\0\1\0\x40\x1f\0\0\x40\x1f\0\0\1\0\x08\0", 20) + "data" +
                    std::string("\x40\x01\0\0", 4) + std::string(320, '\x80');
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const std::string good_bmp = write("good.bmp", bmp), good_wav = write("good.wav", wav);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.bmp");
  fs::create_symlink(dir / "loop", dir / "loop");
  const std::string unreadable = write("unreadable", bmp);
  fs::permissions(unreadable, fs::perms::none);
  const std::string sparse = write("sparse.bmp", bmp.substr(0, 14));
  fs::resize_file(sparse, std::uintmax_t{300} << 20);  // past the bitmap limit, within the wave's

  const std::vector<std::pair<const char*, std::string>> files = {
      {"a folder", (dir / "folder.bmp").string()},
      {"/dev/zero", "/dev/zero"},
      {"/dev/null", "/dev/null"},
      {"a FIFO nobody writes", fifo},
      {"a symbolic link to itself", (dir / "loop").string()},
      {"a file no one may read", unreadable},
      {"a path through a file", good_bmp + "/x"},
      {"an empty file", write("empty", "")},
      {"a wave named .bmp", write("wave.bmp", wav)},
      {"a bitmap named .wav", write("bitmap.wav", bmp)},
      {"a truncated bitmap", write("cut.bmp", bmp.substr(0, bmp.size() - 5))},
      {"a truncated wave", write("cut.wav", wav.substr(0, wav.size() - 100))},
      {"a 300 MiB sparse file", sparse},
  };
  for (const auto& [what, file] : files) {
    for (const bool as_picture : {true, false}) {
      SCOPED_TRACE(std::string(what) + (as_picture ? " as the picture" : " as the sound"));
      Settings settings;
      settings.picture = as_picture ? file : good_bmp;
      settings.sound = as_picture ? good_wav : file;
      Check(settings);
    }
  }
}

}  // namespace
}  // namespace vek::testing
