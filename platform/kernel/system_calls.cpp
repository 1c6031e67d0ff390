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

namespace vek::os {
namespace {

// ---- The C library's functions with the table's types -------------------------------------

// open takes its mode through "...", which no function pointer of the table can carry.
int StandardOpen(const char* path, int flags, int mode) {
  return ::open(path, flags, static_cast<mode_t>(mode));
}

// A function of ours that calls `Function`. The table holds these rather than the C
// library's addresses: an address would have to be resolved when the program is loaded,
// while a call is bound on first use, so a run pays only for the calls it makes.
template <auto Function>
struct Forward;
template <typename R, typename... A, R (*Function)(A...)>
struct Forward<Function> {
  static R Call(A... args) { return Function(args...); }
};

// `Function`, forwarded, as an entry for `Call`, whose type it must have.
template <auto Call, auto Function>
AnyCall Standard() {
  constexpr decltype(Call) forward = &Forward<Function>::Call;
  return reinterpret_cast<AnyCall>(forward);
}

// ---- The table ------------------------------------------------------------------------------

struct SystemCall {
  const char* name;                // the C library's name for the call
  AnyCall standard;                // the C library's function
  std::atomic<AnyCall> current{};  // what the layer calls now (standard when null)
};

SystemCall open_call{"open", Standard<&Open, &StandardOpen>()};
SystemCall close_call{"close", Standard<&Close, &::close>()};
SystemCall read_call{"read", Standard<&Read, &::read>()};
SystemCall pread_call{"pread", Standard<&Pread, &::pread>()};
SystemCall preadv_call{"preadv", Standard<&Preadv, &::preadv>()};
SystemCall write_call{"write", Standard<&Write, &::write>()};
SystemCall pwrite_call{"pwrite", Standard<&Pwrite, &::pwrite>()};
SystemCall fstat_call{"fstat", Standard<&Fstat, &::fstat>()};
SystemCall stat_call{"stat", Standard<&Stat, &::stat>()};
SystemCall ftruncate_call{"ftruncate", Standard<&Ftruncate, &::ftruncate>()};
SystemCall fchmod_call{"fchmod", Standard<&Fchmod, &::fchmod>()};
SystemCall chmod_call{"chmod", Standard<&Chmod, &::chmod>()};
SystemCall mkdir_call{"mkdir", Standard<&Mkdir, &::mkdir>()};
SystemCall unlink_call{"unlink", Standard<&Unlink, &::unlink>()};
SystemCall access_call{"access", Standard<&Access, &::access>()};
SystemCall readlink_call{"readlink", Standard<&Readlink, &::readlink>()};
SystemCall clock_gettime_call{"clock_gettime", Standard<&ClockGettime, &::clock_gettime>()};
SystemCall eventfd_call{"eventfd", Standard<&Eventfd, &::eventfd>()};
SystemCall poll_call{"poll", Standard<&Poll, &::poll>()};
SystemCall dlopen_call{"dlopen", Standard<&Dlopen, &::dlopen>()};
SystemCall dlsym_call{"dlsym", Standard<&Dlsym, &::dlsym>()};
SystemCall dlclose_call{"dlclose", Standard<&Dlclose, &::dlclose>()};

// Every entry, for finding one by name.
SystemCall* const table[] = {
    &open_call,   &close_call,  &read_call,   &pread_call,     &preadv_call,        &write_call,
    &pwrite_call, &fstat_call,  &stat_call,   &ftruncate_call, &fchmod_call,        &chmod_call,
    &mkdir_call,  &unlink_call, &access_call, &readlink_call,  &clock_gettime_call, &eventfd_call,
    &poll_call,   &dlopen_call, &dlsym_call,  &dlclose_call,
};

SystemCall* Find(const char* name) {
  for (SystemCall* entry : table) {
    if (std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

// What `entry` holds now, as the type of `Call`, the call it is the entry of.
template <SystemCall& entry, auto Call>
auto Current() {
  const AnyCall current = entry.current.load(std::memory_order_acquire);
  return reinterpret_cast<decltype(Call)>(current ? current : entry.standard);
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
  return Retried([&] { return Current<open_call, &Open>()(path, flags, mode); });
}
int Close(int fd) { return Current<close_call, &Close>()(fd); }
ssize_t Read(int fd, void* buffer, std::size_t count) {
  return Retried([&] { return Current<read_call, &Read>()(fd, buffer, count); });
}
ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset) {
  return Retried([&] { return Current<pread_call, &Pread>()(fd, buffer, count, offset); });
}
ssize_t Preadv(int fd, const iovec* vectors, int count, off_t offset) {
  return Retried([&] { return Current<preadv_call, &Preadv>()(fd, vectors, count, offset); });
}
ssize_t Write(int fd, const void* buffer, std::size_t count) {
  return Retried([&] { return Current<write_call, &Write>()(fd, buffer, count); });
}
ssize_t Pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  return Retried([&] { return Current<pwrite_call, &Pwrite>()(fd, buffer, count, offset); });
}
int Fstat(int fd, struct stat* info) {
  return Retried([&] { return Current<fstat_call, &Fstat>()(fd, info); });
}
int Stat(const char* path, struct stat* info) {
  return Retried([&] { return Current<stat_call, &Stat>()(path, info); });
}
int Ftruncate(int fd, off_t length) {
  return Retried([&] { return Current<ftruncate_call, &Ftruncate>()(fd, length); });
}
int Fchmod(int fd, mode_t mode) {
  return Retried([&] { return Current<fchmod_call, &Fchmod>()(fd, mode); });
}
int Chmod(const char* path, mode_t mode) {
  return Retried([&] { return Current<chmod_call, &Chmod>()(path, mode); });
}
int Mkdir(const char* path, mode_t mode) {
  return Retried([&] { return Current<mkdir_call, &Mkdir>()(path, mode); });
}
int Unlink(const char* path) {
  return Retried([&] { return Current<unlink_call, &Unlink>()(path); });
}
int Access(const char* path, int mode) {
  return Retried([&] { return Current<access_call, &Access>()(path, mode); });
}
ssize_t Readlink(const char* path, char* buffer, std::size_t size) {
  return Retried([&] { return Current<readlink_call, &Readlink>()(path, buffer, size); });
}
int ClockGettime(clockid_t clock, timespec* now) {
  return Current<clock_gettime_call, &ClockGettime>()(clock, now);
}
int Eventfd(unsigned int initial, int flags) { return Current<eventfd_call, &Eventfd>()(initial, flags); }
int Poll(pollfd* fds, nfds_t count, int timeout) {
  return Retried([&] { return Current<poll_call, &Poll>()(fds, count, timeout); });
}
void* Dlopen(const char* file, int flags) { return Current<dlopen_call, &Dlopen>()(file, flags); }
void* Dlsym(void* module, const char* symbol) { return Current<dlsym_call, &Dlsym>()(module, symbol); }
int Dlclose(void* module) { return Current<dlclose_call, &Dlclose>()(module); }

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
