// x_server.cpp: a private Xvfb for one test, on the display it picks itself (-displayfd).
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace vek::testing {
namespace {

// Runs an Xvfb process for as long as an XServer object lives. Start finds the binary, forks, and
// learns the display number through a pipe whose write end the child inherits. The object owns the
// process from then on: Kill or the destructor signals it and then waits for it, so no zombie is
// left.
std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

bool XServer::Available() { return !FindXvfb().empty(); }

std::unique_ptr<XServer> XServer::Start(const std::string& screen, const std::vector<std::string>& extra) {
  const std::string xvfb = FindXvfb();
  if (xvfb.empty()) return nullptr;
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  const pid_t pid = fork();
  if (pid == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv{"Xvfb", "-displayfd", fd.c_str(), "-noreset",    "-nolisten",
                                  "tcp",  "-screen",    "0",        screen.c_str()};
    for (const std::string& arg : extra) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    execv(xvfb.c_str(), const_cast<char* const*>(argv.data()));
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // With the parent's copy closed, a child that dies early ends the read loop at once by end of
  // file, instead of leaving it to the 20-second poll timeout.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  std::unique_ptr<XServer> server(new XServer(pid, ":" + number));
  if (number.empty()) return nullptr;  // the server did not come up; the destructor ends it
  return server;
}

void XServer::Kill() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // Keeps the destructor from signalling a process id that has been reaped and may belong to
  // another process by then.
  pid_ = -1;
}

XServer::~XServer() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace vek::testing
