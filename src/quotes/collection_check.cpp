#include "quotes/collection_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "quotes/binary_index.h"
#include "quotes/binary_quote_file.h"
#include "quotes/collection.h"
#include "quotes/converter.h"

namespace quotes {
namespace {

// The raw bytes of a text collection, a block at a time: line ends, NUL and
// end-of-file bytes as they stand in the file, which the reader hides.
void RawTextProblems(const std::string& path, std::vector<std::string>& problems) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problems.push_back("cannot be read");
    return;
  }
  char block[64 * 1024];
  std::int64_t line = 1;
  std::int64_t line_feeds = 0;
  std::int64_t carriage_returns = 0;
  bool nul_reported = false;
  bool stopped = false;
  ssize_t got = 0;
  while (!stopped && (got = ::read(fd, block, sizeof block)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      const char c = block[i];
      if (c == '\r') {
        ++carriage_returns;
        ++line;
      } else if (c == '\n') {
        ++line_feeds;
      } else if (c == '\0' && !nul_reported) {
        problems.push_back("line " + std::to_string(line) +
                           ": NUL byte (the reader drops it; reported once)");
        nul_reported = true;
      } else if (c == '\x1a') {
        problems.push_back("line " + std::to_string(line) +
                           ": end-of-file mark (byte 26): the reader stops here");
        stopped = true;
        break;
      }
    }
  }
  ::close(fd);
  if (carriage_returns == 0 && line_feeds > 0) {
    problems.push_back(
        "line 1: line feeds only, no carriage returns (a Unix file): the reader "
        "sees one line");
  }
}

}  // namespace

std::vector<std::string> TextCollectionProblems(Collection& collection) {
  std::vector<std::string> problems;
  RawTextProblems(collection.Path(), problems);
  std::int64_t lines = 0;
  std::int64_t bytes = 0;
  collection.ForEachLength([&](std::int64_t entry, std::int64_t length) {
    lines = entry;
    bytes += length;
    if (length > kMaxLineLength) {
      problems.push_back("line " + std::to_string(entry) + ": " + std::to_string(length) +
                         " bytes, more than the converter stores (" +
                         std::to_string(kMaxLineLength) + ")");
    }
    return true;
  });
  if (lines == 0) {
    problems.push_back("empty: no title");
  } else if (lines == 1) {
    problems.push_back("a title and no quotation");
  }
  if (lines > kMaxLines) {
    problems.push_back(std::to_string(lines) + " lines, more than the converter stores (" +
                       std::to_string(kMaxLines) + ")");
  } else if (!FitsBinaryFormat(lines, kMaxLineLength, bytes)) {
    problems.push_back(std::to_string(bytes) + " bytes in all, more than a binary file holds");
  }
  return problems;
}

std::vector<std::string> BinaryCollectionProblems(const std::string& path) {
  const BinaryIndex index = ReadBinaryIndex(path);
  std::vector<std::string> problems = IndexProblems(index);
  if (!problems.empty()) {
    return problems;
  }
  if (index.count == 1) {
    problems.push_back("a title and no quotation");
  }
  // Entries in the order of their data: each should start where the one
  // before it ended, the first right after the index.
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    order.emplace_back(index.entries[i].position, i);
  }
  std::sort(order.begin(), order.end());
  std::int64_t expected = IndexEntryPosition(index.count + 1);
  for (const auto& [position, i] : order) {
    const std::string where = "entry " + std::to_string(i + 1) + ": ";
    if (position > expected) {
      problems.push_back(where + "a gap of " + std::to_string(position - expected) +
                         " bytes before it");
    } else if (position < expected) {
      problems.push_back(where + "overlaps the entry before it by " +
                         std::to_string(expected - position) + " bytes");
    }
    expected = std::max(expected, position + index.entries[i].length);
  }
  return problems;
}

}  // namespace quotes
