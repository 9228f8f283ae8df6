/*
 * Reads the stored index into memory and judges it in two stages: first the count against the file
 * size, then each entry against both. Reading refuses no value; it only keeps no more entries than
 * the file has room for, and the checks say what is wrong. A line is fetched separately, by
 * opening the file again and decoding the bytes an entry points at.
 */
#include "quotes/binary_index.h"

#include <algorithm>

#include "platform/binary_file.h"
#include "quotes/binary_quote_file.h"
#include "quotes/line_scrambler.h"

namespace quotes {
namespace {

// Walks and checks report the file's name and the message, never a place.
constexpr platform::Site kIndexSite{platform::kStartupModule, 0x0A01};

}  // namespace

BinaryIndex ReadBinaryIndex(const std::string& path) {
  BinaryIndex index;
  platform::BinaryFile file(path, kIndexSite);
  // The size of the file being read, never of one renamed over it since.
  index.file_size = file.Size();
  // Header and count take 24 bytes. A shorter file returns before the seek, and -1 together with
  // the size lets CountProblem tell it from a negative count that was really stored.
  if (index.file_size < kFirstEntryPosition - 1) {
    index.count = -1;  // no count at all
    return index;
  }
  file.Seek(kCountPosition, kIndexSite);
  index.count = file.ReadInt16(kIndexSite);
  // Whole entries that fit behind the count: 100 bytes leave 76, room for 12. A stored count of 20
  // then keeps 12, and a negative count keeps none.
  const std::int64_t room = (index.file_size - (kFirstEntryPosition - 1)) / kEntrySize;
  const std::int64_t stored = std::max<std::int64_t>(0, std::min(index.count, room));
  // A thousand entries a read: 15,000 entries one field at a time cost more
  // than the pick itself, and the whole index in one buffer beside the
  // decoded entries would be a tenth of a pick's memory.
  constexpr std::size_t kEntriesPerRead = 1024;
  char bytes[kEntriesPerRead * kEntrySize];
  index.entries.resize(static_cast<std::size_t>(stored));
  for (std::size_t first = 0; first < index.entries.size(); first += kEntriesPerRead) {
    const std::size_t count = std::min(kEntriesPerRead, index.entries.size() - first);
    file.ReadBytes(bytes, count * kEntrySize, kIndexSite);
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = first; i < first + count; ++i) {
      IndexEntry& entry = index.entries[i];
      entry.position =
          static_cast<std::int32_t>(std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) |
                                    (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24));
      entry.length = static_cast<std::int16_t>(std::uint16_t{at[4]} | (std::uint16_t{at[5]} << 8));
      at += kEntrySize;
    }
  }
  return index;
}

std::string CountProblem(const BinaryIndex& index) {
  if (index.count < 0 && index.file_size < kFirstEntryPosition - 1) {
    return "too short for a header and a count (" + std::to_string(index.file_size) + " bytes)";
  }
  if (index.count < 1) {
    return "count " + std::to_string(index.count) + ": not even a title";
  }
  if (static_cast<std::int64_t>(index.entries.size()) < index.count) {
    return "count " + std::to_string(index.count) + ": the index does not fit in the file (" +
           std::to_string(index.file_size) + " bytes)";
  }
  return "";
}

std::string EntryProblem(const BinaryIndex& index, std::size_t i, const IndexEntry& entry) {
  // The first position behind the index: with a count of 3 the entries fill 25 to 42 and the data
  // starts at 43.
  const std::int64_t data_start = IndexEntryPosition(index.count + 1);
  auto where = [i] { return "entry " + std::to_string(i + 1) + ": "; };
  if (entry.length < 0) {
    return where() + "negative length " + std::to_string(entry.length);
  }
  if (entry.position < data_start) {
    return where() + "position " + std::to_string(entry.position) + " lies before the data (" +
           std::to_string(data_start) + ")";
  }
  // The last byte is position + length - 1: position 91 with length 10 ends at 100 and fits a file
  // of 100 bytes. The sum is 64-bit, as a position near the 32-bit limit would overflow.
  if (entry.position + std::int64_t{entry.length} - 1 > index.file_size) {
    return where() + "runs past the end of the file (position " + std::to_string(entry.position) +
           ", length " + std::to_string(entry.length) + ", " + std::to_string(index.file_size) +
           " bytes)";
  }
  return "";
}

std::vector<std::string> IndexProblems(const BinaryIndex& index) {
  // Entries are measured from a data start that the count gives, so a wrong count is reported
  // alone.
  if (std::string problem = CountProblem(index); !problem.empty()) {
    return {problem};
  }
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    if (std::string problem = EntryProblem(index, i, index.entries[i]); !problem.empty()) {
      problems.push_back(std::move(problem));
    }
  }
  return problems;
}

std::string ReadBinaryLine(const std::string& path, const IndexEntry& entry) {
  platform::BinaryFile file(path, kIndexSite);
  file.Seek(entry.position, kIndexSite);
  // The entry must have passed EntryProblem: a negative length would become a huge size in the
  // cast.
  std::string line = file.ReadString(static_cast<std::size_t>(entry.length), kIndexSite);
  return DecodeLine(line, kStartValue);
}

}  // namespace quotes
