/*
 * Chooses a message for an errno value, falling back on the system's own text where none is
 * assigned. The value is passed as an argument, so the stat made for ENOENT cannot disturb it even
 * if it sets errno.
 */
#include "platform/os_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/program_path.h"

namespace platform {
namespace {

// True when every directory on the way to `path` exists.
bool ParentDirectoryExists(const std::string& path) {
  // The trailing '/' stays, so a name at the root has "/" for its parent.
  const std::string parent = DirectoryPart(path);
  if (parent.empty()) {
    return true;  // the current directory
  }
  struct stat info;
  // stat follows links, so a link to a directory counts as one.
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Null means that no message is assigned to `error`.
const char* MessageFor(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      if (path.empty()) {
        return msg::kBadFileName;
      }
      // For data/x.fil the parent is "data/": if that is a directory the file is missing,
      // otherwise the path is.
      return ParentDirectoryExists(path) ? msg::kFileNotFound : msg::kPathNotFound;
    case ENOTDIR:
      return msg::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return msg::kAccessError;
    case ENOSPC:
    case EDQUOT:
      return msg::kDiskFull;
    case ENAMETOOLONG:
      return msg::kBadFileName;
    case EIO:
      return msg::kDeviceIoError;
    case EMFILE:
    case ENFILE:
      return msg::kTooManyFiles;
    case EFBIG:
      return msg::kFileTooLarge;
    case ENOMEM:
      return msg::kOutOfMemory;
    default:
      return nullptr;
  }
}

}  // namespace

Failure FailureForErrno(int error, const std::string& path, Site site) {
  if (const char* message = MessageFor(error, path)) {
    return Failure(message, site);
  }
  return Failure(std::strerror(error), site);
}

void ThrowForErrno(int error, const std::string& path, Site site) {
  throw FailureForErrno(error, path, site);
}

}  // namespace platform
