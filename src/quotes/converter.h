// Turns a text quote file into a binary quote file with the same lines, title
// included, each scrambled. The text file is read three times: to count its
// lines, to build the index, to write the lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/failure.h"
#include "platform/replacement_file.h"

namespace quotes {

// What the Convert window hears while a conversion runs. Each callback may be
// empty.
struct ConvertProgress {
  std::function<void()> writing_started;   // the output is about to be written
  std::function<void(int)> percent_shown;  // 1..100, rising, each value once
  std::function<void()> finished;          // just before the converter returns
  // The lines the count pass found, before anything is written: a caller
  // that takes fewer than the windows do (velmora-tool refuses a file
  // without lines) throws from here, and nothing is written.
  std::function<void(std::int64_t lines)> counted;
};

// The largest binary quote file the converter writes: the count and every
// length are 16-bit signed fields, every position a 32-bit signed one.
inline constexpr std::int64_t kMaxLines = 32767;
inline constexpr std::int64_t kMaxLineLength = 32767;
inline constexpr std::int64_t kMaxPosition = 2147483647;

// True when `lines` lines of `longestLine` bytes at most and `totalBytes` bytes
// in all fit the binary format: the count, every length and every 1-based
// position of a line byte stay within their fields.
bool FitsBinaryFormat(std::int64_t lines, std::int64_t longest_line, std::int64_t total_bytes);

// Converts textPath into binaryPath (both full paths). Before anything is
// written it refuses a target that names the source ("File already open") and
// a file that does not fit the format ("Overflow"). The binary file is written
// beside its target and renamed over it at the end, so a failure leaves an
// earlier file of that name whole; `rules` say how the target is named and
// whether it may be rewritten in place.
void ConvertToBinary(const std::string& text_path, const std::string& binary_path,
                     const ConvertProgress& progress = {}, platform::ReplacementRules rules = {});

// True when a failure of ConvertToBinary struck the binary file it writes
// (making it, writing it, putting it in place), false when it struck the
// text file or the checks before: the windows' report tells the two apart by
// the address, a message that names a file names the right one.
bool FailedOnBinaryFile(const platform::Failure& failure);

}  // namespace quotes
