// Scans over text bytes many at a time, for the text reader's hot loops: the
// count of a collection's lines and the pass up to a picked line. They know
// only the plain case, a carriage return that ends its line, and leave every
// other case to the reader's byte-by-byte rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct LineEndScan {
  // Line ends found, at most the number wanted.
  std::uint64_t found = 0;
  // Offset of the carriage return that ends the last line found; meaningful
  // only when found > 0.
  std::size_t last_line_end = 0;
};

// How many bytes a scan looks at in one step. Every processor runs the
// portable one; the others where the processor has them.
enum class ScanWidth { Portable, Sse2, Avx2 };

// The widths this processor runs, the one the scans use first.
const std::vector<ScanWidth>& SupportedScanWidths();

// Scans `size` bytes from `data`, which hold no NUL and start at the start of
// a line, for up to `wanted` line ends (wanted > 0). A carriage return ends a
// line unless a line feed that is data stands right before it; where that
// may be so the scan stops before that carriage return, and the caller reads
// that line by the full rules. The line feed right after a line end's
// carriage return belongs to the line end.
LineEndScan FindLineEnds(const char* data, std::size_t size, std::uint64_t wanted);
LineEndScan FindLineEnds(ScanWidth width, const char* data, std::size_t size, std::uint64_t wanted);

// The offset of the first NUL or end-of-file mark (byte 26) among `size`
// bytes from `data`, or `size` when there is none: one pass tells whether a
// buffer needs either rule.
std::size_t FindNulOrEndOfFileMark(const char* data, std::size_t size);
std::size_t FindNulOrEndOfFileMark(ScanWidth width, const char* data, std::size_t size);

// The lines of a text file as the reader sees them, tallied from its bytes in
// one pass, a block at a time: how many lines, how many bytes they hold, and
// which are longer than a limit; beside them the carriage returns and line
// feeds as they stand, data or line end. The bytes are fed in order, in runs
// that hold no NUL (the reader drops them, so the caller leaves them out and
// feeds what follows) and no end-of-file mark (the data ends there).
class LineTally {
 public:
  struct LongLine {
    std::uint64_t line = 0;  // counted from 1
    std::uint64_t length = 0;
    bool operator==(const LongLine&) const = default;
  };

  // Notes every line longer than `long_line` bytes.
  explicit LineTally(std::uint64_t long_line);
  LineTally(std::uint64_t long_line, ScanWidth width);

  void Add(const char* data, std::size_t size);

  // Ends the tally: a last line without its line end counts from here on.
  void Finish();

  // Lines and their bytes (line ends not counted); the last line that has
  // no line end only after Finish.
  std::uint64_t Lines() const { return state_.lines; }
  std::uint64_t Bytes() const { return state_.bytes; }
  const std::vector<LongLine>& LongLines() const { return state_.long_lines; }

  // Every carriage return and line feed fed so far.
  std::uint64_t CarriageReturns() const { return state_.carriage_returns; }
  std::uint64_t LineFeeds() const { return state_.line_feeds; }

  // What the block scans carry from one block to the next.
  struct State {
    std::uint64_t long_line = 0;
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
    std::uint64_t open = 0;  // the bytes of the line not ended yet
    std::uint64_t carriage_returns = 0;
    std::uint64_t line_feeds = 0;
    // Bit 0 of each: the last byte fed is a carriage return that ended a
    // line; it is a line feed that is data.
    std::uint64_t line_end_before = 0;
    std::uint64_t data_line_feed_before = 0;
    std::vector<LongLine> long_lines;
  };

 private:
  ScanWidth width_;
  State state_;
};

}  // namespace platform
