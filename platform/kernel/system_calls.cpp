// system_calls.cpp: the table of operating-system calls and the functions that call
// through it.
//
// Divided into: the C library's functions with the table's types; the table; the calls.
#include "kernel/system_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace vek::os {
namespace {

// ---- The C library's functions with the table's types -------------------------------------

// open takes its mode through "...", which no function pointer of the table can carry.
int StandardOpen(const char* path, int flags, int mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }

// `function` as an entry for `Call`, whose type it must have.
template <auto Call>
AnyCall Standard(decltype(Call) function) {
  return reinterpret_cast<AnyCall>(function);
}

// ---- The table ------------------------------------------------------------------------------

struct SystemCall {
  const char* name;                // the C library's name for the call
  AnyCall standard;                // the C library's function
  std::atomic<AnyCall> current{};  // what the layer calls now (standard when null)
};

enum Index { kOpen, kClose, kRead, kPread, kWrite, kPwrite, kFstat, kStat, kFtruncate, kFchmod, kChmod,
             kMkdir, kUnlink, kAccess, kReadlink, kClockGettime, kEventfd, kPoll, kDlopen, kDlsym, kDlclose };

SystemCall table[] = {
    {"open", Standard<&Open>(&StandardOpen)},
    {"close", Standard<&Close>(&::close)},
    {"read", Standard<&Read>(&::read)},
    {"pread", Standard<&Pread>(&::pread)},
    {"write", Standard<&Write>(&::write)},
    {"pwrite", Standard<&Pwrite>(&::pwrite)},
    {"fstat", Standard<&Fstat>(&::fstat)},
    {"stat", Standard<&Stat>(&::stat)},
    {"ftruncate", Standard<&Ftruncate>(&::ftruncate)},
    {"fchmod", Standard<&Fchmod>(&::fchmod)},
    {"chmod", Standard<&Chmod>(&::chmod)},
    {"mkdir", Standard<&Mkdir>(&::mkdir)},
    {"unlink", Standard<&Unlink>(&::unlink)},
    {"access", Standard<&Access>(&::access)},
    {"readlink", Standard<&Readlink>(&::readlink)},
    {"clock_gettime", Standard<&ClockGettime>(&::clock_gettime)},
    {"eventfd", Standard<&Eventfd>(&::eventfd)},
    {"poll", Standard<&Poll>(&::poll)},
    {"dlopen", Standard<&Dlopen>(&::dlopen)},
    {"dlsym", Standard<&Dlsym>(&::dlsym)},
    {"dlclose", Standard<&Dlclose>(&::dlclose)},
};
static_assert(std::size(table) == kDlclose + 1);

SystemCall* Find(const char* name) {
  for (SystemCall& entry : table) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

// The entry `index` as the function type of its call; `Call` is that call, whose type the
// entry has.
template <Index index, auto Call>
auto Current() {
  const AnyCall current = table[index].current.load(std::memory_order_acquire);
  return reinterpret_cast<decltype(Call)>(current ? current : table[index].standard);
}

// Calls `call` again while it fails with EINTR.
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

// ---- The calls ------------------------------------------------------------------------------

int Open(const char* path, int flags, int mode) {
  return Retried([&] { return Current<kOpen, &Open>()(path, flags, mode); });
}
int Close(int fd) { return Current<kClose, &Close>()(fd); }
ssize_t Read(int fd, void* buffer, std::size_t count) {
  return Retried([&] { return Current<kRead, &Read>()(fd, buffer, count); });
}
ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset) {
  return Retried([&] { return Current<kPread, &Pread>()(fd, buffer, count, offset); });
}
ssize_t Write(int fd, const void* buffer, std::size_t count) {
  return Retried([&] { return Current<kWrite, &Write>()(fd, buffer, count); });
}
ssize_t Pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  return Retried([&] { return Current<kPwrite, &Pwrite>()(fd, buffer, count, offset); });
}
int Fstat(int fd, struct stat* info) {
  return Retried([&] { return Current<kFstat, &Fstat>()(fd, info); });
}
int Stat(const char* path, struct stat* info) {
  return Retried([&] { return Current<kStat, &Stat>()(path, info); });
}
int Ftruncate(int fd, off_t length) {
  return Retried([&] { return Current<kFtruncate, &Ftruncate>()(fd, length); });
}
int Fchmod(int fd, mode_t mode) {
  return Retried([&] { return Current<kFchmod, &Fchmod>()(fd, mode); });
}
int Chmod(const char* path, mode_t mode) {
  return Retried([&] { return Current<kChmod, &Chmod>()(path, mode); });
}
int Mkdir(const char* path, mode_t mode) {
  return Retried([&] { return Current<kMkdir, &Mkdir>()(path, mode); });
}
int Unlink(const char* path) {
  return Retried([&] { return Current<kUnlink, &Unlink>()(path); });
}
int Access(const char* path, int mode) {
  return Retried([&] { return Current<kAccess, &Access>()(path, mode); });
}
ssize_t Readlink(const char* path, char* buffer, std::size_t size) {
  return Retried([&] { return Current<kReadlink, &Readlink>()(path, buffer, size); });
}
int ClockGettime(clockid_t clock, timespec* now) { return Current<kClockGettime, &ClockGettime>()(clock, now); }
int Eventfd(unsigned int initial, int flags) { return Current<kEventfd, &Eventfd>()(initial, flags); }
int Poll(pollfd* fds, nfds_t count, int timeout) {
  return Retried([&] { return Current<kPoll, &Poll>()(fds, count, timeout); });
}
void* Dlopen(const char* file, int flags) { return Current<kDlopen, &Dlopen>()(file, flags); }
void* Dlsym(void* module, const char* symbol) { return Current<kDlsym, &Dlsym>()(module, symbol); }
int Dlclose(void* module) { return Current<kDlclose, &Dlclose>()(module); }

bool SetSystemCall(const char* name, AnyCall call) {
  SystemCall* entry = Find(name);
  if (!entry) return false;
  entry->current.store(call, std::memory_order_release);
  return true;
}

AnyCall DefaultSystemCall(const char* name) {
  const SystemCall* entry = Find(name);
  return entry ? entry->standard : nullptr;
}

}  // namespace vek::os
