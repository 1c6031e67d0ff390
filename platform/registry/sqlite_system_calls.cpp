// sqlite_system_calls.cpp: SQLite's default file system calling through the layer's table.
//
// SQLite's unix file system takes a replacement for each of its system calls by name
// (sqlite3_vfs::xSetSystemCall); the calls below are those it shares with the table, with
// the types SQLite gives them. A build of SQLite may read and write with pread64 and
// pwrite64, which on this 64-bit system are pread and pwrite. The rest (fcntl locks,
// fsync, mmap) stay SQLite's own.
#include "registry/sqlite_system_calls.h"

#include <sqlite3.h>
#include <sys/types.h>

#include <type_traits>

#include "kernel/system_calls.h"

namespace vek::registry {
namespace {

static_assert(std::is_same_v<off_t, off64_t>, "pread64 and pread take the same offset");

struct Routed {
  const char* name;          // SQLite's name for the call, the C library's
  sqlite3_syscall_ptr call;  // the layer's function
};

template <typename Function>
sqlite3_syscall_ptr Entry(Function* function) {
  return reinterpret_cast<sqlite3_syscall_ptr>(function);
}

}  // namespace

void RouteSqliteSystemCalls() {
  static const bool routed = [] {
    const Routed calls[] = {
        {"open", Entry(&os::Open)},     {"close", Entry(&os::Close)},
        {"access", Entry(&os::Access)}, {"stat", Entry(&os::Stat)},
        {"fstat", Entry(&os::Fstat)},   {"ftruncate", Entry(&os::Ftruncate)},
        {"read", Entry(&os::Read)},     {"pread", Entry(&os::Pread)},
        {"write", Entry(&os::Write)},   {"pwrite", Entry(&os::Pwrite)},
        {"fchmod", Entry(&os::Fchmod)}, {"unlink", Entry(&os::Unlink)},
        {"pread64", Entry(&os::Pread)}, {"pwrite64", Entry(&os::Pwrite)},
        {"mkdir", Entry(&os::Mkdir)},   {"readlink", Entry(&os::Readlink)},
    };
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || !vfs->xSetSystemCall) return false;
    for (const Routed& entry : calls) vfs->xSetSystemCall(vfs, entry.name, entry.call);
    return true;
  }();
  (void)routed;
}

}  // namespace vek::registry
