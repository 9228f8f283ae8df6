/*
 * Serves reads at a 1-based position, small ones from one cached block that is refilled when it
 * does not cover the request. The integer and string readers all go through ReadBytes, which moves
 * the position on and zeroes what the file lacks. The constructor either leaves an open descriptor
 * or throws, so reads use fd_ unchecked.
 */
#include "platform/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/names.h"
#include "platform/os_error.h"
#include "platform/plain_file.h"

namespace platform {
namespace {

// Reads up to `count` bytes at `offset`; returns how many the file held there.
std::size_t ReadAt(int fd, char* destination, std::size_t count, std::int64_t offset,
                   const std::string& path, Site site) {
  std::size_t done = 0;
  // pread may give fewer bytes than asked, so the loop runs until count is met or 0 marks the end.
  while (done < count) {
    const ssize_t got =
        ::pread(fd, destination + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      ThrowForErrno(errno, path, site);
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

BinaryFile::BinaryFile(const std::string& path, Site site) : path_(path) {
  fd_ = OpenPlainFileForReading(path);
  if (fd_ < 0 && errno == ENOENT) {
    if (auto found = FindIgnoringCase(path, site)) {
      path_ = *found;
      fd_ = OpenPlainFileForReading(path_);
    } else {
      // The search may have changed errno, which the throw below reads.
      errno = ENOENT;
    }
  }
  if (fd_ < 0) {
    ThrowForErrno(errno, path_, site);
  }
}

BinaryFile::~BinaryFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::int64_t BinaryFile::Size() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

void BinaryFile::Seek(std::int64_t position, Site site) {
  if (position <= 0) {
    throw Failure(msg::kBadRecordNumber, site);
  }
  position_ = position;
}

void BinaryFile::ReadBytes(char* destination, std::size_t count, Site site) {
  const std::int64_t offset = position_ - 1;
  position_ += static_cast<std::int64_t>(count);
  if (count == 0) {
    return;
  }
  // Compared with kBlockSize, not block_size_: a block cut short by the end of the file still
  // answers for the bytes beyond it, as zeros.
  const bool in_block = block_offset_ >= 0 && offset >= block_offset_ &&
                        offset + static_cast<std::int64_t>(count) <=
                            block_offset_ + static_cast<std::int64_t>(kBlockSize);
  if (!in_block && count <= kBlockSize) {
    block_size_ = ReadAt(fd_, block_, kBlockSize, offset, path_, site);
    block_offset_ = offset;
  }
  if (count <= kBlockSize) {
    const std::size_t start = static_cast<std::size_t>(offset - block_offset_);
    // In a 10-byte file, ReadInt32 at position 9 has offset 8; a fresh block holds 2 bytes, so 2
    // are copied and 2 zeroed.
    const std::size_t from_file =
        start >= block_size_ ? 0 : (block_size_ - start < count ? block_size_ - start : count);
    std::memcpy(destination, block_ + start, from_file);
    std::memset(destination + from_file, 0, count - from_file);
    return;
  }
  const std::size_t from_file = ReadAt(fd_, destination, count, offset, path_, site);
  std::memset(destination + from_file, 0, count - from_file);
}

std::string BinaryFile::ReadString(std::size_t count, Site site) {
  std::string bytes(count, ' ');
  ReadBytes(bytes.data(), count, site);
  return bytes;
}

std::int16_t BinaryFile::ReadInt16(Site site) {
  unsigned char bytes[2];
  ReadBytes(reinterpret_cast<char*>(bytes), sizeof bytes, site);
  // The cast from uint16_t brings the sign: FF FF is 65535, then -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

std::int32_t BinaryFile::ReadInt32(Site site) {
  unsigned char bytes[4];
  ReadBytes(reinterpret_cast<char*>(bytes), sizeof bytes, site);
  // Widened before shifting, as a high top byte shifted by 24 as an int would reach the sign bit.
  const std::uint32_t value =
      static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
      (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return static_cast<std::int32_t>(value);
}

}  // namespace platform
