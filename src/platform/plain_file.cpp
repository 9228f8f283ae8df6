#include "platform/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int OpenPlainFileForReading(const std::string& path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return -1;
  }
  struct stat info;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = EACCES;
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  // O_NONBLOCK stays: reads of a regular file never wait nor come back
  // short for it, and clearing it would cost two more calls on every open.
  return fd;
}

}  // namespace platform
