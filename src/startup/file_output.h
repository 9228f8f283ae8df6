// The file-output mode: one quotation, as one line, into quote.out beside the
// program.
#pragma once

#include <string>

#include "platform/random_pick.h"
#include "platform/replacement_file.h"

namespace startup {

inline constexpr const char* kQuoteOutName = "quote.out";

// quote.out is rewritten on every run, and a sync made the whole run half as
// long again in the benchmark, more on a disk that must empty its write cache:
// it is not synced, and on ext4 a power cut still leaves the old file or the
// new one (see Durability::Unsynced). The benchmark times the run with a
// synced quote.out beside it.
inline constexpr platform::Durability kQuoteOutDurability = platform::Durability::Unsynced;

// Looks up a quotation as the main window does (without the title) and
// replaces quote.out in the program directory with it. quote.out is written
// only after the lookup succeeded.
void WriteQuoteFile();
void WriteQuoteFile(const std::string& directory, platform::UniformSource& source,
                    platform::Durability durability = kQuoteOutDurability);

}  // namespace startup
