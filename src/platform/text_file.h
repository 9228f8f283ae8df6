// Text files by the program's line rules:
// - a line ends at a carriage return; a line feed right after it belongs to
//   the line end;
// - any other line feed is data, and a carriage return directly after such a
//   line feed is data as well;
// - NUL bytes are dropped (as if they were not there);
// - the data ends at the physical end of the file or at an end-of-file mark
//   (byte 26); the last line needs no line end.
// Writing a line: its bytes followed by carriage return and line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/page_buffer.h"
#include "platform/replacement_file.h"

namespace platform {

// What tells one version of a file from another without reading it: the
// same file (device and inode) with the same size and times.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names now; empty when it cannot be had.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Reads a text file line by line through a buffer of fixed size: one line is
// held at a time, whatever the file's size.
class TextReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 256 * 1024;

  // Opens `path` (matched without regard to case) or fails at `site`. Tests
  // give a small buffer to put line ends at every place a fill can leave them.
  TextReader(const std::string& path, Site site, std::size_t buffer_size = kDefaultBufferSize);
  // The reader of `path` when a plain file opens under that very name; null
  // otherwise, with errno set, for a caller that looks further itself. Spares
  // the caller a look at the file before it opens it.
  static std::unique_ptr<TextReader> OpenIfPlainFile(const std::string& path,
                                                     std::size_t buffer_size = kDefaultBufferSize);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

  // Gives back the buffer kept from the reader closed last, whose pages a
  // long read has all touched: the next reader gets a buffer of its own, of
  // which only the pages its reads fill take memory.
  static void ReleaseSpareBuffer();

  // True when no data is left: the next read would fail.
  bool AtEnd(Site site);

  // The next line, without its line end; valid until the next call. Fails
  // with "Input past end of file" when no data is left.
  const std::string& ReadLine(Site site);

  // Passes over the next line without keeping it and returns its length in
  // bytes. Fails like ReadLine.
  std::size_t SkipLine(Site site);

  // Passes over up to `count` lines without keeping them and returns how many
  // it passed; fewer than `count` only when the data ends first.
  std::uint64_t SkipLines(std::uint64_t count, Site site);

  // The byte offset in the file of the next byte the reader looks at; right
  // after a line it is where the next line starts.
  std::uint64_t Offset() const { return buffer_offset_ + position_; }

  // Goes on reading from byte `offset` of the file, which must be where a
  // line starts (an Offset() taken from a reader of the same file).
  void SeekTo(std::uint64_t offset, Site site);

  // The next read of the file asks for at most `bytes` (at least one), the
  // reads after it for a buffer's worth again: a caller that knows where the
  // line it wants ends reads no more than that line.
  void LimitNextRead(std::size_t bytes) { next_read_limit_ = bytes > 0 ? bytes : 1; }

  // The identity of the open file; none when the system cannot tell it.
  std::optional<FileIdentity> Identity() const;

 private:
  TextReader(int fd, std::string path, std::size_t buffer_size);
  template <bool kKeep>
  std::size_t ScanLine(Site site);
  std::uint64_t SkipPlainLinesInBuffer(std::uint64_t count, Site site);
  bool Fill(Site site);
  void PassLineFeedAfterLineEnd(Site site);

  std::string path_;
  int fd_ = -1;
  PageBuffer buffer_;
  std::size_t buffer_size_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  std::uint64_t buffer_offset_ = 0;  // file offset of the buffer's first byte
  std::uint64_t read_offset_ = 0;    // file offset of the next read
  bool no_more_data_ = false;        // physical end or end-of-file mark reached
  bool buffer_has_nul_ = false;      // the slow path for dropping NULs is needed
  std::size_t next_read_limit_ = 0;  // none when 0
  std::string line_;
};

// Replaces the text file at `path` with `lines`, each ended by CR LF, through a
// temporary file beside it (see ReplacementFile), synced unless told otherwise.
void ReplaceTextFile(const std::string& path, const std::vector<std::string>& lines, Site site,
                     Durability durability = Durability::Synced);

}  // namespace platform
