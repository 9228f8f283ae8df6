/*
 * Both entry points share one loop that writes the front of what remains, drops the bytes taken
 * and ends when none are left or a write fails.
 */
#include "platform/write_all.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace platform {
namespace {

// The one loop behind both: at the file position, or at `offset` when given.
bool WriteEvery(int fd, std::string_view bytes, std::optional<std::uint64_t> offset) {
  while (!bytes.empty()) {
    const ssize_t written =
        offset ? ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(*offset))
               : ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    // pwrite leaves the file position alone, so the offset moves by hand: 100 bytes at 500 with 60
    // taken go on with 40 at 560.
    if (offset) {
      *offset += static_cast<std::uint64_t>(written);
    }
  }
  return true;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  return WriteEvery(fd, bytes, std::nullopt);
}

bool WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset) {
  return WriteEvery(fd, bytes, offset);
}

}  // namespace platform
