// The index of a binary quote file as it is stored, and what is wrong with
// it. The random pick reads only the two entries it needs; whatever walks
// every entry, or checks a file, reads the index whole through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quotes {

// One entry of the index: where its scrambled line starts and how long it is.
struct IndexEntry {
  std::int32_t position = 0;
  std::int16_t length = 0;
};

struct BinaryIndex {
  std::int64_t file_size = 0;
  std::int64_t count = 0;           // as stored; -1 when the file holds no count
  std::vector<IndexEntry> entries;  // the entries that lie inside the file
};

// The header's count and the index as stored, checked for nothing. Fails
// with the file layer's message when the file cannot be read.
BinaryIndex ReadBinaryIndex(const std::string& path);

// What is wrong with the count (it does not fit the file, or leaves no
// title), and with entry i (0-based) of the index, measured against the
// index's count and file size; empty when nothing is.
std::string CountProblem(const BinaryIndex& index);
std::string EntryProblem(const BinaryIndex& index, std::size_t i, const IndexEntry& entry);

// What a reader would trip over, each naming its entry: a count that does not
// fit the file, positions before the data or past the end, negative lengths.
std::vector<std::string> IndexProblems(const BinaryIndex& index);

// The decoded line that an index entry points at.
std::string ReadBinaryLine(const std::string& path, const IndexEntry& entry);

}  // namespace quotes
