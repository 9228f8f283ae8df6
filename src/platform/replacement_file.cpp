#include "platform/replacement_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/data_directory.h"
#include "platform/ending_signals.h"
#include "platform/names.h"
#include "platform/os_error.h"
#include "platform/program_path.h"
#include "platform/write_all.h"

namespace platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

mode_t ModeForNewFile() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A replaced file keeps its permission bits, but never the set-user-ID,
// set-group-ID or sticky bit, and only when it is the running user's own file
// and not a link: whatever someone else planted at the name (a set-user-ID
// program, a world-writable file, a link to either) must not lend its mode
// to a file this program writes, perhaps as root.
mode_t ModeForReplacement(const std::string& target) {
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
    return info.st_mode & 0777;
  }
  return ModeForNewFile();
}

// A file without a name in `directory`: if the program is killed before the
// new file is complete, the system frees it and nothing is left behind. -1
// with errno set when the system cannot make one there.
int OpenAnonymousFile(const std::string& directory) {
  return ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                0600);
}

// The errors by which a file system says it makes no files without a name.
bool AnonymousFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// No file may be made in the directory, but the target itself may be
// written: then it is rewritten where it stands, as a plain text file always
// was, at the price of a half-written file if the program fails half-way.
bool MayRewriteInPlace(int error, const std::string& directory, const std::string& target) {
  struct stat info;
  return (error == EACCES || error == EPERM) &&
         ::access(directory.empty() ? "." : directory.c_str(), W_OK) != 0 &&
         ::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(target.c_str(), W_OK) == 0;
}

// Gives the file open on `fd` the name `temporary` (a fresh hidden name beside
// the target); false with errno set when it cannot.
bool LinkAnonymousFile(int fd, const std::string& prefix, std::string& temporary) {
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  unsigned long long seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= static_cast<unsigned long long>(::getpid()) << 32;
  for (int attempt = 0; attempt < 100; ++attempt) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = prefix + ".velmora-";
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
    }
    if (::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary = name;
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  errno = EEXIST;
  return false;
}

// The directory open for reading, to be synced with SyncOpenDirectory().
int OpenDirectoryToSync(const std::string& directory, Site site) {
  const std::string path = directory.empty() ? "." : directory;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    ThrowForErrno(errno, path, site);
  }
  return fd;
}

// Syncs and closes the directory open on `fd`. EINVAL is a file system that
// has nothing to sync for a directory.
void SyncOpenDirectory(int fd, const std::string& directory, Site site) {
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0 && error != EINVAL) {
    ThrowForErrno(error, directory.empty() ? "." : directory, site);
  }
}

// True when `directory` (empty: the current one) is the directory of the
// program's files while that is read-only: the shipped collections of a user
// without a directory of their own.
bool InReadOnlyDataDirectory(const std::string& directory) {
  if (!DataDirectoryIsReadOnly()) {
    return false;
  }
  const std::string data = DataDirectory();
  struct stat here;
  struct stat there;
  return ::stat(directory.empty() ? "." : directory.c_str(), &here) == 0 &&
         ::stat(data.empty() ? "." : data.c_str(), &there) == 0 && here.st_dev == there.st_dev &&
         here.st_ino == there.st_ino;
}

}  // namespace

bool IsReadOnlyFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    return false;
  }
  return ::access(path.c_str(), W_OK) != 0 || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

ReplacementFile::ReplacementFile(const std::string& target_path, Site site, Durability durability,
                                 ReplacementRules rules)
    : target_(rules.exact_name ? target_path : PathForCreation(target_path, site)),
      site_(site),
      durability_(durability) {
  const std::string directory = DirectoryPart(target_);
  if (InReadOnlyDataDirectory(directory)) {
    throw Failure(msg::kAccessError, site_);
  }
  struct stat info;
  if (::stat(target_.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode) || IsReadOnlyFile(target_)) {
      throw Failure(msg::kAccessError, site_);
    }
  }
  mode_ = ModeForReplacement(target_);
  fd_ = OpenAnonymousFile(directory);
  if (fd_ >= 0) {
    anonymous_ = true;
  } else if (AnonymousFilesUnsupported(errno)) {
    // Where there are no files without a name, a hidden one beside the
    // target, recorded so that a signal that ends the program removes it.
    EndingSignalsHeld held;
    temporary_ = directory + ".velmora-XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ >= 0) {
      pending_slot_ = RecordPendingTemporary(temporary_.c_str());
    }
  }
  if (fd_ < 0) {
    int error = errno;
    if (rules.rewrite_in_place && MayRewriteInPlace(error, directory, target_)) {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
      in_place_ = fd_ >= 0;
      error = in_place_ ? 0 : errno;
    }
    if (!in_place_) {
      temporary_.clear();
      ThrowForErrno(error, target_, site_);
    }
  }
  buffer_ = MakePageBuffer(kBufferSize);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  if (!committed_ && !temporary_.empty()) {
    ::unlink(temporary_.c_str());
  }
  ForgetPendingTemporary(pending_slot_);
}

void ReplacementFile::Write(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  if (buffered_ + size > kBufferSize) {
    Flush();
    if (size >= kBufferSize) {
      buffered_ = 0;
      if (!WriteAll(fd_, std::string_view(bytes, size))) {
        ThrowForErrno(errno, target_, site_);
      }
      return;
    }
  }
  std::memcpy(buffer_.get() + buffered_, bytes, size);
  buffered_ += size;
}

void ReplacementFile::Reserve(std::uint64_t size) {
#if defined(__linux__)
  // Room that is set aside beforehand is no delayed allocation, which ext4
  // would otherwise carry out, and start writing, when the finished file is
  // renamed over the old one: for a 2.6 MB binary quote file that rename took
  // 2 to 4 ms instead of 0.5 ms. A synced file is written out before the
  // rename anyway; an unsynced one needs that write at the rename, or a power
  // cut after the next journal commit finds it empty where the old one stood.
  if (size > 0 && durability_ == Durability::Synced) {
    (void)::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  }
#else
  (void)size;
#endif
}

void ReplacementFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  Flush();
  if (!WriteAllAt(fd_, bytes, offset)) {
    ThrowForErrno(errno, target_, site_);
  }
}

void ReplacementFile::Flush() {
  if (!WriteAll(fd_, std::string_view(buffer_.get(), buffered_))) {
    ThrowForErrno(errno, target_, site_);
  }
  buffered_ = 0;
}

void ReplacementFile::Commit() {
  Flush();
  if (in_place_) {
    // Written from the start over the old bytes; what is left of them goes.
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    const int fd = fd_;
    fd_ = -1;
    if (end < 0 || ::ftruncate(fd, end) != 0 ||
        (durability_ == Durability::Synced && ::fsync(fd) != 0)) {
      const int error = errno;
      ::close(fd);
      ThrowForErrno(error, target_, site_);
    }
    if (::close(fd) != 0) {
      ThrowForErrno(errno, target_, site_);
    }
    committed_ = true;
    return;
  }
  if (::fchmod(fd_, mode_) != 0) {
    ThrowForErrno(errno, target_, site_);
  }
  if (durability_ == Durability::Unsynced) {
    EndingSignalsHeld held;
    RenameOverTarget();
    return;
  }
  // Before the new file has a name: a sync that fails leaves nothing behind,
  // and an ending signal is not held up while the device takes its time.
  if (::fsync(fd_) != 0) {
    ThrowForErrno(errno, target_, site_);
  }
  // The directory is opened while the old file still stands, so that only
  // its sync comes after the rename. The rename is on the device only once
  // the directory is; a failure there is reported with the new file in place.
  const std::string directory = DirectoryPart(target_);
  const int directory_fd = OpenDirectoryToSync(directory, site_);
  try {
    EndingSignalsHeld held;
    RenameOverTarget();
  } catch (...) {
    ::close(directory_fd);
    throw;
  }
  SyncOpenDirectory(directory_fd, directory, site_);
}

void ReplacementFile::RenameOverTarget() {
  if (anonymous_) {
    if (!LinkAnonymousFile(fd_, DirectoryPart(target_), temporary_)) {
      ThrowForErrno(errno, target_, site_);
    }
    pending_slot_ = RecordPendingTemporary(temporary_.c_str());
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    ThrowForErrno(errno, target_, site_);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ThrowForErrno(errno, target_, site_);
  }
  committed_ = true;
  ForgetPendingTemporary(pending_slot_);
  pending_slot_ = -1;
}

void SyncDirectory(const std::string& directory, Site site) {
  SyncOpenDirectory(OpenDirectoryToSync(directory, site), directory, site);
}

}  // namespace platform
