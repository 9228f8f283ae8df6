/*
 * Reads strfile's index: a header, then a table of big-endian offsets, one more than there are
 * cookies. HeaderOf accepts a file only when its size matches the count in its header, and it
 * finds the offset width on the way. StrfileIndex then keeps the descriptor open and reads parts
 * of the table on demand. A file that cannot be opened or does not fit gives an empty result,
 * while a failed read of the table later is thrown.
 */
#include "quotes/strfile_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/names.h"
#include "platform/os_error.h"

namespace quotes {
namespace {

constexpr const char* kIndexEnding = ".dat";

// The first byte weighs most, whatever the machine's own order: 0, 0, 1, 2 is 258.
std::uint64_t BigEndian(const unsigned char* bytes, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

// Reads exactly `size` bytes at `offset`; false at the end of the file, and
// -1 from pread leaves errno for the caller.
bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool* failed) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    // A read may bring fewer bytes than asked, so the loop goes on from what it has. pread leaves
    // the descriptor's position alone, so calls do not depend on each other.
    const ssize_t n = ::pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      *failed = true;
      return false;
    }
    if (n == 0) {
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The header of the index open on `fd`, when it is one.
std::optional<StrfileHeader> HeaderOf(int fd) {
  struct stat info {};
  // Only a regular file has a size that the check against the count can rest on.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  unsigned char bytes[kStrfileHeaderSize];
  bool failed = false;
  if (!ReadAt(fd, bytes, sizeof bytes, 0, &failed)) {
    return std::nullopt;
  }
  StrfileHeader header;
  header.version = static_cast<std::uint32_t>(BigEndian(bytes, 4));
  // Held in 64 bits, so that count + 1 and the size worked out from it do not wrap.
  header.count = BigEndian(bytes + 4, 4);
  header.longest = static_cast<std::uint32_t>(BigEndian(bytes + 8, 4));
  header.shortest = static_cast<std::uint32_t>(BigEndian(bytes + 12, 4));
  header.flags = static_cast<std::uint32_t>(BigEndian(bytes + 16, 4));
  header.delimiter = static_cast<char>(bytes[20]);
  if ((header.version != 1 && header.version != 2) || header.delimiter == '\0') {
    return std::nullopt;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  for (const std::size_t offset_size : {std::size_t{4}, std::size_t{8}}) {
    // A count of 3 means 4 offsets: 16 bytes after the header, or 32 with the wide ones. The two
    // sizes always differ, so at most one width fits.
    if (size == kStrfileHeaderSize + offset_size * (header.count + 1)) {
      header.offset_size = offset_size;
      return header;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string IndexPathOf(const std::string& cookie_path) {
  return cookie_path + kIndexEnding;
}

std::string CookieFileOfIndex(const std::string& index_path) {
  const std::size_t slash = index_path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t ending = std::char_traits<char>::length(kIndexEnding);
  // Something must be left of the name once the ending is gone: "dir/art.DAT" gives "dir/art", but
  // "dir/.dat" gives an empty string.
  if (index_path.size() <= name_start + ending ||
      !platform::EqualIgnoringCase(std::string_view(index_path).substr(index_path.size() - ending),
                                   kIndexEnding)) {
    return "";
  }
  return index_path.substr(0, index_path.size() - ending);
}

std::optional<StrfileHeader> ReadStrfileHeader(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; HeaderOf then turns
  // the pipe away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return std::nullopt;
  }
  std::optional<StrfileHeader> header = HeaderOf(fd);
  ::close(fd);
  return header;
}

std::optional<StrfileIndex> StrfileIndex::Open(const std::string& path, platform::Site site) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return std::nullopt;
  }
  const std::optional<StrfileHeader> header = HeaderOf(fd);
  if (!header) {
    ::close(fd);
    return std::nullopt;
  }
  // The descriptor now belongs to the StrfileIndex, whose destructor closes it. The path and site
  // are kept for reporting a later read failure.
  return StrfileIndex(fd, path, *header, site);
}

StrfileIndex::StrfileIndex(StrfileIndex&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), header_(other.header_), site_(other.site_) {
  // The value -1 marks an object that owns no descriptor, so only the new owner closes it.
  other.fd_ = -1;
}

StrfileIndex& StrfileIndex::operator=(StrfileIndex&& other) noexcept {
  // Without this test, moving an object onto itself would close the descriptor it still needs.
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    header_ = other.header_;
    site_ = other.site_;
    other.fd_ = -1;
  }
  return *this;
}

StrfileIndex::~StrfileIndex() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

// Gives n entries of the table from entry `first` on, in the order stored. The range has to lie
// within the count + 1 entries, or the read meets the end of the file and throws EIO. With 4-byte
// offsets, entry 2 starts 8 bytes after the header.
std::vector<std::uint64_t> StrfileIndex::Offsets(std::uint64_t first, std::uint64_t n) const {
  const std::size_t width = header_.offset_size;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(n) * width);
  bool failed = false;
  if (!ReadAt(fd_, bytes.data(), bytes.size(), kStrfileHeaderSize + first * width, &failed)) {
    // The size was checked when the index was opened: a short read means the
    // file shrank since, which is no index any more.
    platform::ThrowForErrno(failed ? errno : EIO, path_, site_);
  }
  std::vector<std::uint64_t> offsets(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    offsets[i] = BigEndian(bytes.data() + i * width, width);
  }
  return offsets;
}

std::vector<std::uint64_t> StrfileIndex::SortedOffsets() const {
  // Includes the closing offset, so that neighbours in the sorted list bound each cookie. strfile
  // can store offsets in random or alphabetical order; sorting brings back the order of the file.
  std::vector<std::uint64_t> offsets = Offsets(0, header_.count + 1);
  std::sort(offsets.begin(), offsets.end());
  return offsets;
}

// Moves ASCII letters by 13 places and leaves other bytes as they are, so the length and the
// offsets still hold. As 13 is half of 26, a second pass restores the text: 'a' becomes 'n', and
// 'n' becomes 'a'.
void Rot13(std::string& bytes) {
  for (char& c : bytes) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>('A' + (c - 'A' + 13) % 26);
    }
  }
}

}  // namespace quotes
