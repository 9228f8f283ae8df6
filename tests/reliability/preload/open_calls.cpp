/*
 * Places its own open, open64, openat and openat64 in front of the C library's, so that BeforeOpen
 * can veto a call. Each wrapper extracts the optional mode and hands over to Open or OpenAt, which
 * either sets errno and returns -1 or forwards the call to the next definition of the same name.
 */
#include "open_calls.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

// The mode argument is there only when the call may create a file.
mode_t ModeArgument(int flags, va_list arguments) {
  // O_TMPFILE shares bits with O_DIRECTORY, so the whole mask is compared; a nonzero test would
  // take a plain directory open for a creating one and read an argument that was never passed.
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return creates ? va_arg(arguments, mode_t) : 0;
}

template <typename Function>
Function Next(const char* name) {
  // RTLD_NEXT searches after this library; an ordinary lookup could find the wrapper itself and
  // recurse without end.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

int Open(const char* name, const char* path, int flags, mode_t mode) {
  if (const int error = preload::BeforeOpen(path, flags); error != 0) {
    errno = error;
    return -1;
  }
  return Next<OpenFunction>(name)(path, flags, mode);
}

int OpenAt(const char* name, int directory, const char* path, int flags, mode_t mode) {
  if (const int error = preload::BeforeOpen(path, flags); error != 0) {
    errno = error;
    return -1;
  }
  return Next<OpenAtFunction>(name)(directory, path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return Open("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return Open("open64", path, flags, mode);
}

extern "C" int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt("openat", directory, path, flags, mode);
}

extern "C" int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt("openat64", directory, path, flags, mode);
}
