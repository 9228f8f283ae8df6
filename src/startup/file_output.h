// The file-output mode: one quotation, as one line, into quote.out beside the
// program.
#pragma once

#include <string>

#include "platform/random_pick.h"

namespace startup {

inline constexpr const char* kQuoteOutName = "quote.out";

// Looks up a quotation as the main window does (without the title) and
// replaces quote.out in the program directory with it. quote.out is written
// only after the lookup succeeded.
void WriteQuoteFile();
void WriteQuoteFile(const std::string& directory, platform::UniformSource& source);

}  // namespace startup
