// failure.h: how a vekctl command gives up: a message for stderr and the exit code.
#pragma once

#include <string>

namespace vekctl {

// Thrown to end the command with "vekctl: <message>" on stderr.
struct Failure {
  std::string message;  // in plain words, without the program's name
  int exit_code = 2;    // 2 for a usage or system error, 1 for a refusal on the merits
};

}  // namespace vekctl
