// Preloaded into the program: changes a file right before the program opens
// it for the Nth time, so that a test can make a collection change between two
// passes of the program over it, at exactly the same place every run.
//
//   VELMORA_CHANGE_NAME    base name of the file to watch (compared without case)
//   VELMORA_CHANGE_AT      which open of it triggers the change, from 1
//   VELMORA_CHANGE_ACTION  "truncate:<bytes>"  shorten the file in place
//                          "replace:<path>"    rename a prepared file over it
//                          "rewrite:<path>"    copy another file's bytes into it in place
//                          "remove"            delete it
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "open_calls.h"

namespace {

int g_opens = 0;

bool Watched(const char* path) {
  const char* name = std::getenv("VELMORA_CHANGE_NAME");
  if (name == nullptr || path == nullptr)
    return false;
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  return strcasecmp(base, name) == 0;
}

void CopyInPlace(const char* from, const char* to) {
  using OpenFn = int (*)(const char*, int, ...);
  auto real_open = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  int in = real_open(from, O_RDONLY);
  int out = real_open(to, O_WRONLY | O_TRUNC);
  char buffer[65536];
  ssize_t n;
  while (in >= 0 && out >= 0 && (n = read(in, buffer, sizeof buffer)) > 0) {
    if (write(out, buffer, static_cast<size_t>(n)) != n)
      break;
  }
  if (in >= 0)
    close(in);
  if (out >= 0)
    close(out);
}

void MaybeChange(const char* path) {
  if (!Watched(path))
    return;
  ++g_opens;
  const char* at = std::getenv("VELMORA_CHANGE_AT");
  const char* action = std::getenv("VELMORA_CHANGE_ACTION");
  if (at == nullptr || action == nullptr || std::atoi(at) != g_opens)
    return;
  if (std::strncmp(action, "truncate:", 9) == 0) {
    if (truncate(path, std::atol(action + 9)) != 0)
      std::perror("change_on_open: truncate");
  } else if (std::strncmp(action, "replace:", 8) == 0) {
    if (rename(action + 8, path) != 0)
      std::perror("change_on_open: rename");
  } else if (std::strncmp(action, "rewrite:", 8) == 0) {
    CopyInPlace(action + 8, path);
  } else if (std::strcmp(action, "remove") == 0) {
    unlink(path);
  }
}

template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

int preload::BeforeOpen(const char* path, int /*flags*/) {
  MaybeChange(path);
  return 0;
}

// The C library's streams open their files inside the library, past the
// wrappers of open, so fopen is watched on its own.
extern "C" {

FILE* fopen(const char* path, const char* mode) {
  MaybeChange(path);
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen");
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  MaybeChange(path);
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen64");
  return real(path, mode);
}

}  // extern "C"
