// fortune's index of a cookie file, as strfile writes it beside the file
// under the file's name with ".dat": a header of five big-endian 32-bit
// words (version, count, longest, shortest, flags) and the delimiter in
// four bytes, then count + 1 big-endian offsets, where each cookie starts
// and, last, where the file ends. strfile -r shuffles the offsets and -o
// sorts them by text; the set of them stays the same, so the reader sorts
// them by position and every cookie can come, whatever the flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace quotes {

inline constexpr std::uint32_t kStrfileRandom = 0x1;   // strfile -r
inline constexpr std::uint32_t kStrfileOrdered = 0x2;  // strfile -o
inline constexpr std::uint32_t kStrfileRotated = 0x4;  // strfile -x: the cookies are rot13
inline constexpr std::size_t kStrfileHeaderSize = 24;

struct StrfileHeader {
  std::uint32_t version = 0;
  std::uint64_t count = 0;  // cookies
  std::uint32_t longest = 0;
  std::uint32_t shortest = 0;
  std::uint32_t flags = 0;
  char delimiter = '%';
  // Bytes of each offset: 4 as strfile writes them here, 8 as some systems'
  // strfile does; the file's size tells which.
  std::size_t offset_size = 4;

  bool rotated() const { return (flags & kStrfileRotated) != 0; }
  // The offsets stand in the order of the file (neither -r nor -o).
  bool in_file_order() const { return (flags & (kStrfileRandom | kStrfileOrdered)) == 0; }
};

// The index strfile writes for the cookie file at `cookie_path`.
std::string IndexPathOf(const std::string& cookie_path);

// The cookie file of an index named directly: its name without the ending
// ".dat" (in any case); empty when the name has no such ending.
std::string CookieFileOfIndex(const std::string& index_path);

// The header of the file at `path` when the file is strfile's index: version
// 1 or 2, a delimiter that is no NUL, and exactly count + 1 offsets after the
// header. Empty for a missing file or one that holds anything else.
std::optional<StrfileHeader> ReadStrfileHeader(const std::string& path);

inline bool IsStrfileIndex(const std::string& path) {
  return ReadStrfileHeader(path).has_value();
}

// An index open for reading its offsets. A read that fails is a
// platform::Failure at `site`.
class StrfileIndex {
 public:
  // Empty when `path` holds no strfile index.
  static std::optional<StrfileIndex> Open(const std::string& path, platform::Site site);
  StrfileIndex(StrfileIndex&& other) noexcept;
  StrfileIndex& operator=(StrfileIndex&& other) noexcept;
  StrfileIndex(const StrfileIndex&) = delete;
  ~StrfileIndex();

  const StrfileHeader& header() const { return header_; }

  // `n` offsets as stored, from the `first` (0-based), in one read.
  std::vector<std::uint64_t> Offsets(std::uint64_t first, std::uint64_t n) const;

  // Every offset, the end included, sorted by position.
  std::vector<std::uint64_t> SortedOffsets() const;

 private:
  StrfileIndex(int fd, std::string path, StrfileHeader header, platform::Site site)
      : fd_(fd), path_(std::move(path)), header_(header), site_(site) {}

  int fd_ = -1;
  std::string path_;
  StrfileHeader header_;
  platform::Site site_;
};

// Turns rot13 text back: letters of ASCII move 13 places, nothing else.
void Rot13(std::string& bytes);

}  // namespace quotes
