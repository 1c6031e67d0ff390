// modules.cpp: opening a driver module by name from the executable's folder or the
// installed module folder, and finding its entry point.
#include "kernel/modules.h"

#include <dlfcn.h>

#include <climits>
#include <string>

#include "kernel/system_calls.h"

#if !defined(VEK_MODULE_DIR) || !defined(VEK_MODULE_DIR_FROM_BIN)
#error \
    "VEK_MODULE_DIR names the installed module folder, VEK_MODULE_DIR_FROM_BIN the same seen from the installed executables"
#endif

namespace vek {
namespace {

// The folder of the running executable, with a trailing slash, or "" when unknown.
std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = os::Readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string folder(path, static_cast<std::size_t>(n));
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string{} : folder.substr(0, slash + 1);
}

}  // namespace

void* ModuleEntryPoint(const char* file_name, const char* symbol) {
  const std::string folder = ExecutableFolder();
  // The build folder keeps modules beside the executables; an installed tree keeps them in
  // its own module folder, found from the executable first, so that a tree installed or
  // unpacked under another prefix than the configured one still finds its own modules.
  const std::string candidates[] = {
      folder.empty() ? std::string{} : folder + file_name,
      folder.empty() ? std::string{} : folder + VEK_MODULE_DIR_FROM_BIN "/" + file_name,
      std::string(VEK_MODULE_DIR "/") + file_name};
  for (const std::string& path : candidates) {
    // Only absolute paths: a module is never searched for along the library path.
    if (path.empty() || path.front() != '/') continue;
    void* module = os::Dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) continue;
    if (void* entry = os::Dlsym(module, symbol)) return entry;
    os::Dlclose(module);
  }
  return nullptr;
}

}  // namespace vek
