// Tests of the command line that WinMain receives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/command_line.h"

namespace vek::testing {
namespace {

using vek::kernel::CommandLineTail;
using vek::kernel::JoinCommandLine;

// The tail skips the program's name, quoted or not, and the blanks and control characters
// after it, and keeps the rest as it stands.
TEST(CommandLine, TailSkipsTheNameAndTheBlanksAfterIt) {
  struct Case {
    const char* line;
    const char* tail;
  } cases[] = {
      {"", ""},
      {"vek", ""},
      {"vek   ", ""},
      {"vek -x", "-x"},
      {"vek \t\x01\x1f -x  \"a b\" ", "-x  \"a b\" "},
      {"\"/opt/my apps/vek\" -x", "-x"},
      {"\"/opt/my apps/vek\"-x", "-x"},
      {"\"/opt/my apps/vek", ""},
      {"/usr/bin/vek\x7f -x", "-x"},
  };
  for (const Case& c : cases) EXPECT_STREQ(CommandLineTail(c.line), c.tail) << c.line;
}

// Arguments are joined so that splitting them again gives them back: blanks, tabs, quotes
// and empty arguments are quoted, quotes and the backslashes before them escaped.
TEST(CommandLine, JoinQuotesWhatWouldSplit) {
  struct Case {
    std::vector<const char*> argv;
    const char* line;
  } cases[] = {
      {{"vek"}, "vek"},
      {{"./vek", "-x", "y"}, "./vek -x y"},
      {{"/opt/my apps/vek", "a b", ""}, "\"/opt/my apps/vek\" \"a b\" \"\""},
      {{"vek", "say \"hi\""}, "vek \"say \\\"hi\\\"\""},
      {{"vek", "tab\there\\"}, "vek \"tab\there\\\\\""},
      {{"vek", "back\\slash"}, "vek back\\slash"},
  };
  for (const Case& c : cases) {
    const std::string line = JoinCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(line, c.line);
  }
  const char* argv[] = {"/opt/my apps/vek", "-x", "a b"};
  EXPECT_STREQ(CommandLineTail(JoinCommandLine(3, argv).c_str()), "-x \"a b\"");
}

}  // namespace
}  // namespace vek::testing
