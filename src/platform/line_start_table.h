// Where some lines of a text file start, noted while the file is counted, so
// that a pick can read from the nearest noted start instead of from the top.
// The table holds at most `capacity` starts, evenly spaced: every line at
// first, then every second, fourth, ... line as the file turns out longer, so
// its memory stays the same whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

class LineStartTable {
 public:
  // Every noted start costs the count one more scan call (about half a
  // microsecond), and a pick reads on at most a stride from its start: two
  // thousand starts keep the stride of a 100 MB collection of cookies near
  // 80 KB, within one read of the text reader's buffer.
  static constexpr std::size_t kDefaultCapacity = 2048;

  // `capacity` is rounded up to an even number of at least 2.
  explicit LineStartTable(std::size_t capacity = kDefaultCapacity);

  // The number (from 0) of the line whose start the table wants next. Lines
  // are noted in order; the lines in between are not.
  std::uint64_t NextWanted() const { return starts_.size() * stride_; }

  // Notes that line NextWanted() starts at byte `offset` of the file.
  void Note(std::uint64_t offset);

  struct Start {
    std::uint64_t line = 0;
    std::uint64_t offset = 0;
  };

  // The noted start nearest to `line` at or before it: reading from there,
  // line - start.line lines are to be passed. {0, 0} when nothing is noted.
  Start NearestAtOrBefore(std::uint64_t line) const;

  // The noted start after the one nearest at or before `line`, where a read
  // of that line can stop; none when that one is the last noted.
  std::optional<Start> NextAfter(std::uint64_t line) const;

  // Gives back the room reserved for starts never noted, once the count is
  // done: a short file keeps only what it noted.
  void ShrinkToFit() { starts_.shrink_to_fit(); }

  // Lines between two noted starts.
  std::uint64_t stride() const { return stride_; }
  std::size_t size() const { return starts_.size(); }

 private:
  std::size_t capacity_;
  std::uint64_t stride_ = 1;
  std::vector<std::uint64_t> starts_;  // starts_[i] is where line i * stride_ starts
};

}  // namespace platform
