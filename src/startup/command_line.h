// The command line, read once: "/F" at its start selects the file-output mode.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace startup {

enum class RunMode { Windowed, FileOutput };

// The text after the program's name, the arguments joined by single blanks,
// prepared for the test: leading blanks (code 32, not tabs) removed, cut at
// the first carriage return or NUL, a to z made capitals.
std::string PrepareCommandLine(std::span<const char* const> arguments);

// FileOutput when the prepared text starts with "/F"; nothing after those two
// characters is examined.
RunMode ChooseRunMode(std::string_view prepared_text);

}  // namespace startup
