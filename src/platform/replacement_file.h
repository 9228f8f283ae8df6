// A file written beside the one it replaces and renamed over it at the end,
// so that a failure half-way leaves the old file whole and a reader never
// sees a half-written one. Until the end it has no name at all where the file
// system allows, so that not even a kill leaves a half-written file behind.
// A file that holds the user's data or choice is also on the device before it
// takes the old one's place, so that a power cut leaves one or the other.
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

// How far a replacement goes to survive a power cut.
enum class Durability {
  // The new file is synced before it is renamed over the old one, and the
  // directory after: a power cut leaves the old file or the new one, and once
  // Commit() returns, the new one (the pattern SQLite and git follow).
  Synced,
  // Nothing is synced. Only for a file that is rewritten on every run and
  // worth less than the milliseconds a sync takes (quote.out). The new file
  // still takes the old one's place by rename with no room set aside, so on
  // ext4 (auto_da_alloc, the default) the rename starts writing the new file
  // out and the journal orders those bytes before the rename: a power cut
  // leaves the old file or the new one there too.
  Unsynced,
};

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
  // before anything is written; so does any target in the directory of the
  // program's files while that is read-only (DataDirectoryIsReadOnly).
  ReplacementFile(const std::string& target_path, Site site,
                  Durability durability = Durability::Synced, ReplacementRules rules = {});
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
  // that it need not find it write by write, and sizes the write buffer to
  // them. Only a hint: the file still holds exactly what is written, and
  // where room is short the writes report it.
  // An unsynced file sets nothing aside: room set aside is no delayed
  // allocation, and ext4 writes out a file renamed over another only when
  // its room is still to be found.
  void Reserve(std::uint64_t size);

  // Writes over bytes already written, at the 0-based `offset`.
  void WriteAt(std::uint64_t offset, std::string_view bytes);

  // Writes out what is buffered and puts the new file in the target's place;
  // a synced file is on the device first. A failure before the rename leaves
  // the old file whole; one in syncing the directory after it (a failing
  // device) is reported with the new file already in place.
  void Commit();

  const std::string& target() const { return target_; }

 private:
  void Flush();
  // Names the finished file and renames it over the target.
  void RenameOverTarget();

  std::string target_;
  std::string temporary_;
  Site site_;
  Durability durability_;
  int fd_ = -1;
  bool anonymous_ = false;  // fd_ is a file without a name until Commit()
  bool in_place_ = false;   // fd_ is the target itself, rewritten from the start
  int pending_slot_ = -1;   // where a signal finds temporary_ to remove it
  mode_t mode_ = 0;
  bool mode_set_ = false;  // fd_ was made with mode_ and needs no fchmod
  bool committed_ = false;
  PageBuffer buffer_;  // made at the first write
  std::size_t buffer_size_ = 0;
  std::size_t buffered_ = 0;
};

// True when the user may not write the existing file at `path`: the system
// refuses it, or the file carries no write permission at all (which also
// holds for root, who could otherwise write anything).
bool IsReadOnlyFile(const std::string& path);

// Makes the names made, renamed or removed in `directory` (empty: the current
// one) survive a power cut. A file system that syncs no directories leaves
// that to itself; every other failure, opening the directory included, is
// reported.
void SyncDirectory(const std::string& directory, Site site);

}  // namespace platform
