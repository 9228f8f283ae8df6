// Preloaded into the program: every read() or pread() from a file with the watched base
// name first sleeps a while, so that a conversion lasts long enough for a test
// to resize the terminal or send a signal in the middle of it.
//
//   VELMORA_SLOW_NAME  base name of the file (compared without case)
//   VELMORA_SLOW_US    microseconds to sleep before each read of it
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Watched(int fd) {
  const char* name = std::getenv("VELMORA_SLOW_NAME");
  if (name == nullptr)
    return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0)
    return false;
  path[n] = '\0';
  const char* slash = std::strrchr(path, '/');
  return strcasecmp(slash != nullptr ? slash + 1 : path, name) == 0;
}

void SleepIfWatched(int fd) {
  if (fd > 2 && Watched(fd)) {
    const char* us = std::getenv("VELMORA_SLOW_US");
    usleep(static_cast<useconds_t>(us != nullptr ? std::atol(us) : 20000));
  }
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static auto real = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
  SleepIfWatched(fd);
  return real(fd, buffer, count);
}

// The text reader reads at an offset.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static auto real =
      reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pread"));
  SleepIfWatched(fd);
  return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  static auto real =
      reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pread64"));
  SleepIfWatched(fd);
  return real(fd, buffer, count, offset);
}
