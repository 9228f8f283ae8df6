// A binary file read by 1-based positions, the way the program seeks it:
// little-endian 16- and 32-bit signed integers and byte strings of a given
// length, each read going on where the previous one ended. Bytes past the end
// of the file read as zero; moving to a position of 0 or below fails with
// "Bad record number".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/failure.h"

namespace platform {

class BinaryFile {
 public:
  // Opens `path` (matched without regard to case) for reading or fails at `site`.
  BinaryFile(const std::string& path, Site site);
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;
  ~BinaryFile();

  void Seek(std::int64_t position, Site site);
  std::int64_t Position() const { return position_; }

  // The size of the open file in bytes: of the very file that is read, even
  // when its name has meanwhile been given to another. 0 when it cannot be
  // told.
  std::int64_t Size() const;

  std::int16_t ReadInt16(Site site);
  std::int32_t ReadInt32(Site site);
  void ReadBytes(char* destination, std::size_t count, Site site);
  std::string ReadString(std::size_t count, Site site);

 private:
  // Small reads go through one cached block, so that the count, an index entry
  // and a short line usually cost a single system call.
  static constexpr std::size_t kBlockSize = 4096;

  std::string path_;
  int fd_ = -1;
  std::int64_t position_ = 1;
  char block_[kBlockSize];
  std::int64_t block_offset_ = -1;  // 0-based offset of block_[0]; -1 when empty
  std::size_t block_size_ = 0;      // bytes of block_ that came from the file
};

}  // namespace platform
