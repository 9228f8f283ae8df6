#include "quotes/collection_check.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/os_error.h"
#include "platform/page_buffer.h"
#include "platform/plain_file.h"
#include "platform/text_scan.h"
#include "quotes/binary_index.h"
#include "quotes/binary_quote_file.h"
#include "quotes/collection.h"
#include "quotes/converter.h"

namespace quotes {
namespace {

// The failures of a file that cannot be read report the file, not a place.
constexpr platform::Site kCheckSite{platform::kStartupModule, 0x0A01};

// What one pass over a text collection's bytes finds: the raw line ends, NUL
// and end-of-file bytes as they stand in the file, which the reader hides,
// and the lines as the reader sees them.
struct TextFacts {
  std::vector<std::string> raw;  // the NUL and end-of-file mark, in file order
  platform::LineTally lines{static_cast<std::uint64_t>(kMaxLineLength)};
};

// A raw place: the line a byte is on, counting every carriage return before
// it as a line end.
std::string RawLine(const platform::LineTally& lines) {
  return "line " + std::to_string(lines.CarriageReturns() + 1);
}

// Closes the descriptor on every way out.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

void ScanText(const std::string& path, TextFacts& facts) {
  const OpenFile file{platform::OpenPlainFileForReading(path)};
  if (file.fd < 0) {
    platform::ThrowForErrno(errno, path, kCheckSite);
  }
  constexpr std::size_t kBlockSize = 128 * 1024;
  const platform::PageBuffer buffer = platform::MakePageBuffer(kBlockSize);
  bool nul_reported = false;
  bool stopped = false;
  while (!stopped) {
    ssize_t got;
    do {
      got = ::read(file.fd, buffer.get(), kBlockSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      platform::ThrowForErrno(errno, path, kCheckSite);
    }
    if (got == 0) {
      break;
    }
    const char* data = buffer.get();
    auto left = static_cast<std::size_t>(got);
    // Runs between NULs go to the tally whole; the reader drops the NULs.
    while (left > 0) {
      const std::size_t run = platform::FindNulOrEndOfFileMark(data, left);
      facts.lines.Add(data, run);
      if (run == left) {
        break;
      }
      if (data[run] != '\0') {
        facts.raw.push_back(RawLine(facts.lines) +
                            ": end-of-file mark (byte 26): the reader stops here");
        stopped = true;
        break;
      }
      if (!nul_reported) {
        facts.raw.push_back(RawLine(facts.lines) +
                            ": NUL byte (the reader drops it; reported once)");
        nul_reported = true;
      }
      data += run + 1;
      left -= run + 1;
    }
  }
  facts.lines.Finish();
}

}  // namespace

std::vector<std::string> TextCollectionProblems(Collection& collection) {
  TextFacts facts;
  ScanText(collection.Path(), facts);
  std::vector<std::string> problems = std::move(facts.raw);
  const platform::LineTally& tally = facts.lines;
  if (tally.CarriageReturns() == 0 && tally.LineFeeds() > 0) {
    problems.push_back(
        "line 1: line feeds only, no carriage returns (a Unix file): the reader "
        "sees one line");
  }
  for (const platform::LineTally::LongLine& line : tally.LongLines()) {
    problems.push_back("line " + std::to_string(line.line) + ": " + std::to_string(line.length) +
                       " bytes, more than the converter stores (" + std::to_string(kMaxLineLength) +
                       ")");
  }
  const auto lines = static_cast<std::int64_t>(tally.Lines());
  const auto bytes = static_cast<std::int64_t>(tally.Bytes());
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
