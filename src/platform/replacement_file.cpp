#include "platform/replacement_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// The smallest buffer, for a file whose size is told beforehand: a line of
// quote.out needs no 64 KiB, whose allocation would grow the heap, nor a
// page, which would cost a page fault of its own.
constexpr std::size_t kSmallBufferSize = 512;

mode_t ModeForNewFile() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A replaced file keeps its permission bits, but never the set-user-ID,
// set-group-ID or sticky bit, and only when it is the running user's own file
// and not a link: whatever someone else planted at the name (a set-user-ID
// program, a world-writable file, a link to either) must not lend its mode
// to a file this program writes, perhaps as root. `entry` is the target's
// own entry (lstat), null when there is none.
bool IsOwnPlainFile(const struct stat* entry) {
  // The user the program runs as, from what the system handed it at the
  // start (neither program ever changes it): no system call to ask.
  const auto user = static_cast<uid_t>(::getauxval(AT_EUID));
  return entry != nullptr && S_ISREG(entry->st_mode) && entry->st_uid == user;
}

// True when the user may not write the existing file at `path`, whose
// status (followed through links) is `info`.
bool IsReadOnly(const std::string& path, const struct stat& info) {
  return ::access(path.c_str(), W_OK) != 0 || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A file without a name in `directory`, made with `mode` as the umask allows:
// if the program is killed before the new file is complete, the system frees
// it and nothing is left behind. -1 with errno set when the system cannot
// make one there.
int OpenAnonymousFile(const std::string& directory, mode_t mode) {
  return ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                mode);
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
  // The kernel's 16 random bytes for this process, which two runs started
  // in the same nanosecond do not share; no system call to ask for them.
  if (const auto* random = reinterpret_cast<const unsigned char*>(::getauxval(AT_RANDOM))) {
    unsigned long long bytes = 0;
    std::memcpy(&bytes, random, sizeof bytes);
    seed ^= bytes;
  }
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
  return IsReadOnly(path, info);
}

ReplacementFile::ReplacementFile(const std::string& target_path, Site site, Durability durability,
                                 ReplacementRules rules)
    : site_(site), durability_(durability) {
  // The target's entry, looked at once: whether it is there under the name
  // given (then no entry of another case is looked for), what it is, whose
  // it is and its mode. A link is followed for what it names.
  struct stat entry {};
  bool has_entry = ::lstat(target_path.c_str(), &entry) == 0;
  if (has_entry || rules.exact_name) {
    target_ = target_path;
  } else {
    target_ = PathForCreation(target_path, site);
    has_entry = target_ != target_path && ::lstat(target_.c_str(), &entry) == 0;
  }
  const std::string directory = DirectoryPart(target_);
  if (InReadOnlyDataDirectory(directory)) {
    throw Failure(msg::kAccessError, site_);
  }
  struct stat followed = entry;
  bool exists = has_entry;
  if (has_entry && S_ISLNK(entry.st_mode)) {
    exists = ::stat(target_.c_str(), &followed) == 0;
  }
  if (exists && (!S_ISREG(followed.st_mode) || IsReadOnly(target_, followed))) {
    throw Failure(msg::kAccessError, site_);
  }
  const bool replacing_own = IsOwnPlainFile(has_entry ? &entry : nullptr);
  mode_ = replacing_own ? entry.st_mode & 0777 : ModeForNewFile();
  // A file of the user's own is replaced by one made with its mode, which
  // then needs no change of mode unless the umask took bits away: a change
  // of mode costs a journal transaction, some 3 % of a pick from a binary
  // collection. A new file is made as before, readable by the user alone
  // until it is whole, and given its mode then.
  fd_ = OpenAnonymousFile(directory, replacing_own ? mode_ : 0600);
  if (fd_ >= 0) {
    anonymous_ = true;
    struct stat made;
    mode_set_ = replacing_own && ::fstat(fd_, &made) == 0 && (made.st_mode & 07777) == mode_;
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
  if (!buffer_) {
    // Made at the first write, sized to the file when Reserve() told it.
    if (buffer_size_ == 0) {
      buffer_size_ = kBufferSize;
    }
    buffer_ = MakePageBuffer(buffer_size_);
  }
  if (buffered_ + size > buffer_size_) {
    Flush();
    if (size >= buffer_size_) {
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
  if (!buffer_) {
    buffer_size_ = size < kBufferSize ? std::max(kSmallBufferSize, static_cast<std::size_t>(size))
                                      : kBufferSize;
  }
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
  if (buffered_ > 0 && !WriteAll(fd_, std::string_view(buffer_.get(), buffered_))) {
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
  if (!mode_set_ && ::fchmod(fd_, mode_) != 0) {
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
  // A file without a name gets one only here, with the ending signals held
  // by the caller until it has taken the target's: no signal finds it under
  // that name, so no handler need know it, and a failure removes it before
  // the signals are let through.
  if (anonymous_ && !LinkAnonymousFile(fd_, DirectoryPart(target_), temporary_)) {
    ThrowForErrno(errno, target_, site_);
  }
  const auto fail = [&](int error) {
    if (anonymous_) {
      ::unlink(temporary_.c_str());
      temporary_.clear();
    }
    ThrowForErrno(error, target_, site_);
  };
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    fail(errno);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    fail(errno);
  }
  committed_ = true;
  ForgetPendingTemporary(pending_slot_);
  pending_slot_ = -1;
}

void SyncDirectory(const std::string& directory, Site site) {
  SyncOpenDirectory(OpenDirectoryToSync(directory, site), directory, site);
}

}  // namespace platform
