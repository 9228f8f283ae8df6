// The binary quote file (BIN): the 22-byte header text, a 16-bit entry count
// N, N index entries of a 32-bit position and a 16-bit length, then the
// scrambled lines back to back. Positions count from 1; integers are
// little-endian. Entry 1 is the title, entries 2 to N the quotations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/random_pick.h"
#include "quotes/quote_pick.h"

namespace quotes {

inline constexpr std::string_view kBinaryHeaderText = "Quote Binary File 1.20";
inline constexpr std::int64_t kCountPosition = 23;
inline constexpr std::int64_t kFirstEntryPosition = 25;
inline constexpr std::int64_t kEntrySize = 6;

// The position of index entry `entry` (1-based), computed wide enough for any
// count the 16-bit field holds.
constexpr std::int64_t IndexEntryPosition(std::int64_t entry) {
  return kFirstEntryPosition + kEntrySize * (entry - 1);
}

// Picks one quotation of directory + fileName at random by the index; the
// title is never picked. With showTitle the title is decoded and returned
// beside it; without, entry 1 is not read.
QuotePick ReadBinQuote(const std::string& directory, const std::string& file_name, bool show_title,
                       platform::UniformSource& source = platform::DefaultUniformSource());

}  // namespace quotes
