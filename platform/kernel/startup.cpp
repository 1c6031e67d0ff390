// startup.cpp: the process start-up of a program of this layer: main calls WinMain and
// ends the process with its result through the normal exit.
#include <string>

#include <windows.h>

#include "kernel/command_line.h"

int main(int argc, char** argv) {
  std::string line = vek::kernel::JoinCommandLine(argc, argv);
  char* tail = line.data() + (vek::kernel::CommandLineTail(line.c_str()) - line.c_str());
  // No start-up information names a show state, so the program gets the default.
  return WinMain(GetModuleHandleA(nullptr), nullptr, tail, SW_SHOWDEFAULT);
}
