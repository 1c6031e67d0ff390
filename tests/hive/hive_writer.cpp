// hive_writer.cpp: a writer for the crash runs, killed at random points by hive_stress.py.
//
//   hive-writer ROUNDS
//
// Round i writes, below HKCU\Crash\Writer, one transaction of three values:
//   "Fill"   4 KB of the byte Mark(i)
//   "Big"    256 KB of the byte Mark(i)
//   "Count"  i as a DWORD
// and then, on its own, "Solo": 4 KB of the byte Mark(i). The rounds go on from the Count
// already in the hive. After each commit that succeeded, the round's number is written to
// stdout ("T i" for the transaction, "S i" for Solo), so the killer knows what was reported
// as done. A failed write ends the program with exit code 1 and the error on stderr.
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "registry/transaction.h"

namespace vek::testing {
namespace {

// The byte that fills the values of round `round`: never 0, so a zeroed page shows.
BYTE Mark(DWORD round) { return static_cast<BYTE>(round % 255 + 1); }

void Report(char kind, DWORD round) {
  const std::string line = std::string(1, kind) + " " + std::to_string(round) + "\n";
  if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::_Exit(1);
  }
}

[[noreturn]] void Fail(const char* what, LSTATUS rc) {
  std::fprintf(stderr, "hive-writer: %s failed with error %ld\n", what, static_cast<long>(rc));
  std::exit(1);
}

void Set(HKEY key, const char* name, DWORD type, const std::vector<BYTE>& data) {
  const LSTATUS rc = RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
  if (rc != ERROR_SUCCESS) Fail(name, rc);
}

}  // namespace
}  // namespace vek::testing

using vek::testing::Fail;
using vek::testing::Mark;
using vek::testing::Report;
using vek::testing::Set;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hive-writer ROUNDS\n");
    return 2;
  }
  const DWORD rounds = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyExA(HKEY_CURRENT_USER, "Crash\\Writer", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &key, nullptr);
  if (rc != ERROR_SUCCESS) Fail("RegCreateKeyExA", rc);
  DWORD count = 0;
  DWORD size = sizeof count;
  rc = RegQueryValueExA(key, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size);
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) Fail("reading Count", rc);

  for (DWORD round = count + 1; round <= count + rounds; ++round) {
    {
      vek::registry::Transaction transaction;
      Set(key, "Fill", REG_BINARY, std::vector<BYTE>(4096, Mark(round)));
      Set(key, "Big", REG_BINARY, std::vector<BYTE>(256 * 1024, Mark(round)));
      const BYTE* number = reinterpret_cast<const BYTE*>(&round);
      Set(key, "Count", REG_DWORD, std::vector<BYTE>(number, number + sizeof round));
      if ((rc = transaction.Commit()) != ERROR_SUCCESS) Fail("the commit", rc);
    }
    Report('T', round);
    Set(key, "Solo", REG_BINARY, std::vector<BYTE>(4096, Mark(round)));
    Report('S', round);
  }
  RegCloseKey(key);
  return 0;
}
