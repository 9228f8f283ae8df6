// Preloaded beside libfiu's POSIX preload: makes exactly one call of the named
// failure points fail, the Nth one counted over all of them together, with the
// given errno. Every call counted is also written to a tally file, so a clean
// run tells a test how many steps there are to fail.
//
//   VELMORA_FAULT_POINTS  comma-separated libfiu point names (posix/io/rw/write,...),
//                         or "linkat" and "fchmod", which libfiu does not cover and
//                         this library wraps itself
//   VELMORA_FAULT_NTH     the call to fail, counted from 1; 0 fails none
//   VELMORA_FAULT_ERRNO   the errno the failing call sets
//   VELMORA_FAULT_TALLY   file that receives the number of calls counted
#include <dlfcn.h>
#include <fcntl.h>
#include <fiu-control.h>
#include <fiu.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long g_nth = 0;
long g_calls = 0;
long g_errno = 0;
int g_tally_fd = -1;

// The tally goes out through the raw system call so that it is neither counted
// nor failed itself.
void WriteTally() {
  if (g_tally_fd < 0)
    return;
  char text[32];
  int length = std::snprintf(text, sizeof text, "%ld\n", g_calls);
  syscall(SYS_pwrite64, g_tally_fd, text, static_cast<size_t>(length), 0L);
}

int DecideFailure(const char* /*name*/, int* /*failnum*/, void** failinfo,
                  unsigned int* /*flags*/) {
  ++g_calls;
  WriteTally();
  if (g_calls != g_nth)
    return 0;
  *failinfo = reinterpret_cast<void*>(g_errno);
  return 1;
}

bool g_wrap_linkat = false;
bool g_wrap_fchmod = false;

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

__attribute__((constructor)) void EnableFailurePoints() {
  const char* points = std::getenv("VELMORA_FAULT_POINTS");
  if (points == nullptr)
    return;
  g_nth = EnvNumber("VELMORA_FAULT_NTH", 0);
  g_errno = EnvNumber("VELMORA_FAULT_ERRNO", 5);
  if (const char* tally = std::getenv("VELMORA_FAULT_TALLY")) {
    g_tally_fd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, tally, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    WriteTally();
  }
  fiu_init(0);
  char name[256];
  const char* start = points;
  while (*start != '\0') {
    const char* end = std::strchr(start, ',');
    size_t length = end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start);
    if (length > 0 && length < sizeof name) {
      std::memcpy(name, start, length);
      name[length] = '\0';
      if (std::strcmp(name, "linkat") == 0) {
        g_wrap_linkat = true;
      } else if (std::strcmp(name, "fchmod") == 0) {
        g_wrap_fchmod = true;
      } else {
        fiu_enable_external(name, 1, reinterpret_cast<void*>(g_errno), 0, DecideFailure);
      }
    }
    if (end == nullptr)
      break;
    start = end + 1;
  }
}

}  // namespace

// The calls libfiu leaves alone, counted and failed the same way.
extern "C" int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                      int flags) {
  using Fn = int (*)(int, const char*, int, const char*, int);
  static auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "linkat"));
  void* info = nullptr;
  if (g_wrap_linkat && DecideFailure("linkat", nullptr, &info, nullptr)) {
    errno = static_cast<int>(reinterpret_cast<long>(info));
    return -1;
  }
  return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

extern "C" int fchmod(int fd, mode_t mode) {
  using Fn = int (*)(int, mode_t);
  static auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fchmod"));
  void* info = nullptr;
  if (g_wrap_fchmod && DecideFailure("fchmod", nullptr, &info, nullptr)) {
    errno = static_cast<int>(reinterpret_cast<long>(info));
    return -1;
  }
  return real(fd, mode);
}
