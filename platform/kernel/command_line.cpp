// command_line.cpp: building the command line from argv and finding its tail for WinMain.
#include "kernel/command_line.h"

#include <string_view>

namespace vek::kernel {
namespace {

// Appends one argument so that the platform's argument splitting gives it back: in quotes
// when it is empty or holds a blank, a tab or a quote; inside quotes, a quote is preceded by
// a backslash, and backslashes before a quote or the closing quote are doubled.
void AppendArgument(std::string& line, std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += ' ';
    AppendArgument(line, argv[i]);
  }
  return line;
}

const char* CommandLineTail(const char* line) {
  const char* p = line;
  if (*p == '"') {
    // A quoted name runs to the next quote; the quote itself is part of the name.
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (static_cast<unsigned char>(*p) > ' ') ++p;
  }
  while (*p != '\0' && static_cast<unsigned char>(*p) <= ' ') ++p;
  return p;
}

}  // namespace vek::kernel
