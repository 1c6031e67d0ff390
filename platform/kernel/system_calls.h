// system_calls.h: every call the layer makes into the operating system, through one table.
//
// The layer never calls open, read, stat, clock_gettime, dlopen and the rest directly: it
// calls the functions below, each of which calls the table's current entry for its name.
// An entry starts as the C library's own function; a test puts another in its place (a
// fault, a short read) and puts the C library's back when it is done. The hive hands
// SQLite the same functions (registry/sqlite_system_calls.cpp), so one table reaches every
// file the layer touches.
//
// A call that the kernel interrupts for a signal (EINTR) before it did anything is made
// again here, so callers never see EINTR; close is the exception, since Linux releases the
// descriptor even then.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>

#include <cstddef>

namespace vek::os {

// Any entry of the table, whatever its type; each name has the type of its function below.
using AnyCall = void (*)();

int Open(const char* path, int flags, int mode);
int Close(int fd);
ssize_t Read(int fd, void* buffer, std::size_t count);
ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t Preadv(int fd, const iovec* vectors, int count, off_t offset);
ssize_t Write(int fd, const void* buffer, std::size_t count);
ssize_t Pwrite(int fd, const void* buffer, std::size_t count, off_t offset);
int Fstat(int fd, struct stat* info);
int Stat(const char* path, struct stat* info);
int Ftruncate(int fd, off_t length);
int Fchmod(int fd, mode_t mode);
int Chmod(const char* path, mode_t mode);
int Mkdir(const char* path, mode_t mode);
int Unlink(const char* path);
int Access(const char* path, int mode);
ssize_t Readlink(const char* path, char* buffer, std::size_t size);
int ClockGettime(clockid_t clock, timespec* now);
int Eventfd(unsigned int initial, int flags);
int Poll(pollfd* fds, nfds_t count, int timeout);
void* Dlopen(const char* file, int flags);
void* Dlsym(void* module, const char* symbol);
int Dlclose(void* module);

// Puts `call` in the entry `name` (the C library's name: "open", "pread", "dlopen"), or the
// C library's own function when `call` is nullptr; false for a name not in the table.
bool SetSystemCall(const char* name, AnyCall call);
// The C library's own function for `name`, or nullptr for a name not in the table.
AnyCall DefaultSystemCall(const char* name);

}  // namespace vek::os
