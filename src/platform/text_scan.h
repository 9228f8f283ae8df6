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

}  // namespace platform
