// x_server.h: a private Xvfb for one test.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace vek::testing {

class XServer {
 public:
  // Whether an Xvfb binary is on the PATH.
  static bool Available();
  // Starts Xvfb on a free display with one screen of `screen` (e.g. "1280x1024x24") and the
  // `extra` arguments, kept from resetting when its last client leaves; nullptr when it does
  // not come up.
  static std::unique_ptr<XServer> Start(const std::string& screen = "1280x1024x24",
                                        const std::vector<std::string>& extra = {});
  ~XServer();

  const std::string& name() const { return name_; }  // e.g. ":12"
  void Kill();                                       // ends the server at once

 private:
  XServer(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  pid_t pid_ = -1;    // the server's process, -1 once it has ended
  std::string name_;  // its display name
};

}  // namespace vek::testing
