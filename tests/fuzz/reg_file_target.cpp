// reg_file_target.cpp: the .reg reader on any bytes. It either reads changes, each from a
// line the file has, or names the line of an error and reads nothing.
#include <algorithm>
#include <cstdint>

#include "check.h"
#include "reg_file.h"

using vek::testing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vekreg::RegFile file = vekreg::ParseRegFile({data, size});
  // A line ends in LF (in UTF-16 as in 8 bits); the last may have no end.
  const std::size_t lines = std::count(data, data + size, '\n') + 1;
  if (file.error_line != 0) {
    Require(file.changes.empty(), "nothing read from a file with an error");
    Require(file.error_line > 0 && std::size_t(file.error_line) <= lines, "the error on a line of the file");
    Require(!file.error.empty(), "the error said");
    return 0;
  }
  int last = 0;
  for (const vekreg::RegChange& change : file.changes) {
    Require(change.line >= last && change.line > 0 && std::size_t(change.line) <= lines,
            "changes in file order");
    last = change.line;
  }
  return 0;
}
