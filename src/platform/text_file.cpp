#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/names.h"
#include "platform/os_error.h"
#include "platform/plain_file.h"
#include "platform/replacement_file.h"
#include "platform/text_scan.h"

namespace platform {
namespace {

constexpr char kEndOfFileMark = 26;

int OpenForReading(const std::string& path, std::string& opened, Site site) {
  int fd = OpenPlainFileForReading(path);
  if (fd >= 0 || errno != ENOENT) {
    opened = path;
    return fd;
  }
  const int error = errno;
  if (auto found = FindIgnoringCase(path, site)) {
    opened = *found;
    return OpenPlainFileForReading(*found);
  }
  opened = path;
  errno = error;
  return -1;
}

// The buffer of the reader closed last (or a larger one kept before it), for
// the next one: a pick opens its file twice, and a buffer whose pages are
// already there spares the second pass a page fault for every 4 KiB of it.
struct SpareBuffer {
  PageBuffer buffer;
  std::size_t size = 0;
};
thread_local SpareBuffer spare;

}  // namespace

TextReader::TextReader(const std::string& path, Site site, std::size_t buffer_size)
    : buffer_size_(buffer_size > 0 ? buffer_size : 1) {
  fd_ = OpenForReading(path, path_, site);
  if (fd_ < 0) {
    ThrowForErrno(errno, path_, site);
  }
  if (spare.buffer && spare.size == buffer_size_) {
    buffer_ = std::move(spare.buffer);
  } else {
    buffer_ = MakePageBuffer(buffer_size_);
  }
}

TextReader::TextReader(int fd, std::string path, std::size_t buffer_size)
    : path_(std::move(path)), fd_(fd), buffer_size_(buffer_size > 0 ? buffer_size : 1) {
  if (spare.buffer && spare.size == buffer_size_) {
    buffer_ = std::move(spare.buffer);
  } else {
    buffer_ = MakePageBuffer(buffer_size_);
  }
}

std::unique_ptr<TextReader> TextReader::OpenIfPlainFile(const std::string& path,
                                                        std::size_t buffer_size) {
  const int fd = OpenPlainFileForReading(path);
  if (fd < 0) {
    return nullptr;
  }
  return std::unique_ptr<TextReader>(new TextReader(fd, path, buffer_size));
}

void TextReader::ReleaseSpareBuffer() {
  spare = SpareBuffer();
}

TextReader::~TextReader() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  // A small reader (the pointer file's) leaves a larger spare where it is:
  // the collection's reader comes next, and would otherwise fault in a
  // fresh buffer at every pick.
  if (spare.buffer && spare.size > buffer_size_)
    return;
  spare.buffer = std::move(buffer_);
  spare.size = buffer_size_;
}

bool TextReader::Fill(Site site) {
  buffer_offset_ += end_;
  position_ = end_ = 0;
  if (no_more_data_) {
    return false;
  }
  buffer_offset_ = read_offset_;
  const std::size_t wanted =
      next_read_limit_ > 0 && next_read_limit_ < buffer_size_ ? next_read_limit_ : buffer_size_;
  next_read_limit_ = 0;
  ssize_t got;
  do {
    got = ::pread(fd_, buffer_.get(), wanted, static_cast<off_t>(read_offset_));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    ThrowForErrno(errno, path_, site);
  }
  if (got == 0) {
    no_more_data_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(got);
  read_offset_ += end_;
  // One pass finds out whether either rule applies; most buffers need neither.
  buffer_has_nul_ = false;
  const std::size_t first = FindNulOrEndOfFileMark(buffer_.get(), end_);
  if (first < end_) {
    const char* from = buffer_.get() + first;
    if (const void* mark = std::memchr(from, kEndOfFileMark, end_ - first)) {
      end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get());
      no_more_data_ = true;
    }
    buffer_has_nul_ = std::memchr(from, '\0', end_ - first) != nullptr;
  }
  return end_ > 0;
}

void TextReader::SeekTo(std::uint64_t offset, Site) {
  // Reads name their offset (the reader opens regular files alone), so a
  // move costs no call of its own.
  position_ = end_ = 0;
  buffer_offset_ = read_offset_ = offset;
  no_more_data_ = false;
  buffer_has_nul_ = false;
}

namespace {

FileIdentity IdentityFrom(const struct stat& info) {
  constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::uint64_t>(info.st_size),
                      info.st_mtim.tv_sec * kNanosecondsPerSecond + info.st_mtim.tv_nsec,
                      info.st_ctim.tv_sec * kNanosecondsPerSecond + info.st_ctim.tv_nsec};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return IdentityFrom(info);
}

std::optional<FileIdentity> TextReader::Identity() const {
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    return std::nullopt;
  }
  return IdentityFrom(info);
}

bool TextReader::AtEnd(Site site) {
  while (true) {
    while (position_ < end_) {
      if (buffer_[position_] != '\0') {
        return false;
      }
      ++position_;
    }
    if (!Fill(site)) {
      return true;
    }
  }
}

void TextReader::PassLineFeedAfterLineEnd(Site site) {
  while (true) {
    if (position_ == end_ && !Fill(site)) {
      return;
    }
    const char byte = buffer_[position_];
    if (byte == '\0') {
      ++position_;
      continue;
    }
    if (byte == '\n') {
      ++position_;
    }
    return;
  }
}

template <bool kKeep>
std::size_t TextReader::ScanLine(Site site) {
  if (AtEnd(site)) {
    throw Failure(msg::kInputPastEnd, site);
  }
  if constexpr (kKeep) {
    line_.clear();
  }
  std::size_t length = 0;
  char last = '\0';  // the last byte kept in this line; NUL means none yet
  while (true) {
    if (position_ == end_ && !Fill(site)) {
      return length;  // the last line needs no line end
    }
    const char* start = buffer_.get() + position_;
    const std::size_t available = end_ - position_;
    const char* carriage_return = static_cast<const char*>(std::memchr(start, '\r', available));
    const std::size_t segment =
        carriage_return ? static_cast<std::size_t>(carriage_return - start) : available;
    if (segment > 0) {
      if (!buffer_has_nul_) {
        if constexpr (kKeep) {
          line_.append(start, segment);
        }
        length += segment;
        last = start[segment - 1];
      } else {
        for (std::size_t i = 0; i < segment; ++i) {
          if (start[i] != '\0') {
            if constexpr (kKeep) {
              line_.push_back(start[i]);
            }
            ++length;
            last = start[i];
          }
        }
      }
    }
    position_ += segment;
    if (carriage_return == nullptr) {
      continue;
    }
    ++position_;
    if (last == '\n') {
      // A carriage return directly after a line feed that is data is data.
      if constexpr (kKeep) {
        line_.push_back('\r');
      }
      ++length;
      last = '\r';
      continue;
    }
    PassLineFeedAfterLineEnd(site);
    return length;
  }
}

const std::string& TextReader::ReadLine(Site site) {
  ScanLine<true>(site);
  return line_;
}

std::size_t TextReader::SkipLine(Site site) {
  return ScanLine<false>(site);
}

std::uint64_t TextReader::SkipPlainLinesInBuffer(std::uint64_t count, Site site) {
  // Dropped NULs would shift the bytes the scan looks at; such a buffer goes
  // line by line.
  if (buffer_has_nul_ || position_ >= end_) {
    return 0;
  }
  const LineEndScan scan = FindLineEnds(buffer_.get() + position_, end_ - position_, count);
  if (scan.found == 0) {
    return 0;
  }
  position_ += scan.last_line_end + 1;
  PassLineFeedAfterLineEnd(site);
  return scan.found;
}

std::uint64_t TextReader::SkipLines(std::uint64_t count, Site site) {
  std::uint64_t passed = 0;
  while (passed < count && !AtEnd(site)) {
    // Whole lines in the buffer go at memory speed; the line that runs on
    // into the next fill, or that holds a line feed before a carriage return,
    // goes by the full rules.
    passed += SkipPlainLinesInBuffer(count - passed, site);
    if (passed < count && !AtEnd(site)) {
      ScanLine<false>(site);
      ++passed;
    }
  }
  return passed;
}

void ReplaceTextFile(const std::string& path, const std::vector<std::string>& lines, Site site,
                     Durability durability) {
  ReplacementFile file(path, site, durability);
  std::uint64_t size = 0;
  for (const std::string& line : lines) {
    size += line.size() + 2;
  }
  file.Reserve(size);
  for (const std::string& line : lines) {
    file.Write(line);
    file.Write("\r\n", 2);
  }
  file.Commit();
}

}  // namespace platform
