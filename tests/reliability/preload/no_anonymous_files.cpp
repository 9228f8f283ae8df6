// Preloaded into the program: every open with O_TMPFILE fails with
// EOPNOTSUPP, as on exFAT, FAT and many network file systems, so that the
// program must fall back to a temporary file with a name.
#include <fcntl.h>

#include <cerrno>

#include "open_calls.h"

int preload::BeforeOpen(const char* /*path*/, int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE ? EOPNOTSUPP : 0;
}
