// command_line.h: the command line handed to WinMain.
#pragma once

#include <string>

namespace vek::kernel {

// The process's command line as one string, built from argv as the platform writes it: the
// arguments separated by blanks, those with blanks, tabs or quotes (and empty ones) in
// quotes, with quotes escaped by backslashes.
std::string JoinCommandLine(int argc, const char* const* argv);

// What WinMain receives: the part of `line` behind the program's name (quoted or not) and
// the blanks and control characters that follow it. Points into `line`.
const char* CommandLineTail(const char* line);

}  // namespace vek::kernel
