// Preloaded into the program: every open with O_TMPFILE fails with
// EOPNOTSUPP, as on exFAT, FAT and many network file systems, so that the
// program must fall back to a temporary file with a name.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

bool WantsAnonymousFile(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE;
}

mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || WantsAnonymousFile(flags) ? va_arg(arguments, mode_t) : 0;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (WantsAnonymousFile(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (WantsAnonymousFile(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

extern "C" int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (WantsAnonymousFile(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  return real(directory, path, flags, mode);
}

extern "C" int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (WantsAnonymousFile(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  return real(directory, path, flags, mode);
}
