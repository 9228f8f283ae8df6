// A file written beside the one it replaces and renamed over it at the end,
// so that a failure half-way leaves the old file whole and a reader never
// sees a half-written one. Until the end it has no name at all where the file
// system allows, so that not even a kill leaves a half-written file behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/page_buffer.h"

namespace platform {

// What a replacement may do beyond the rule for the program's own files.
struct ReplacementRules {
  // The target as given, where a path the user typed must name exactly the
  // file written; otherwise an existing entry that matches without regard to
  // case is the one replaced.
  bool exact_name = false;
  // Whether a target in a directory that takes no new file may be rewritten
  // where it stands. A job that may fail after its first byte (a source read
  // as it is written) refuses that, since a failure would leave old and new
  // bytes mixed.
  bool rewrite_in_place = true;
};

class ReplacementFile {
 public:
  // Names the target as `rules` say. An existing target that the user cannot
  // write, or that is not a plain file, fails with "Path/File access error"
  // before anything is written.
  ReplacementFile(const std::string& target_path, Site site, ReplacementRules rules = {});
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Where no file can be made in the target's directory but the target itself
  // may be written, the target is rewritten in place instead, unless the
  // rules refuse it; then that fails as the directory's refusal.
  // Removes the temporary file unless Commit() succeeded.
  ~ReplacementFile();

  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

  // Sets aside room for `size` bytes at once, where the file system can, so
  // that it need not find it write by write. Only a hint: the file still holds
  // exactly what is written, and where room is short the writes report it.
  void Reserve(std::uint64_t size);

  // Writes over bytes already written, at the 0-based `offset`.
  void WriteAt(std::uint64_t offset, std::string_view bytes);

  // Writes out what is buffered and puts the new file in the target's place.
  void Commit();

  const std::string& target() const { return target_; }

 private:
  void Flush();

  std::string target_;
  std::string temporary_;
  Site site_;
  int fd_ = -1;
  bool anonymous_ = false;  // fd_ is a file without a name until Commit()
  bool in_place_ = false;   // fd_ is the target itself, rewritten from the start
  int pending_slot_ = -1;   // where a signal finds temporary_ to remove it
  mode_t mode_ = 0;
  bool committed_ = false;
  PageBuffer buffer_;
  std::size_t buffered_ = 0;
};

// True when the user may not write the existing file at `path`: the system
// refuses it, or the file carries no write permission at all (which also
// holds for root, who could otherwise write anything).
bool IsReadOnlyFile(const std::string& path);

}  // namespace platform
