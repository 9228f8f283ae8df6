// The command line, read once: "/F" at its start selects the file-output mode;
// a first argument of exactly --help, -h or --version prints the usage or the
// version.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace startup {

enum class RunMode { Windowed, FileOutput, Usage, Version };

// The text after the program's name, the arguments joined by single blanks,
// prepared for the test: leading blanks (code 32, not tabs) removed, cut at
// the first carriage return or NUL, a to z made capitals.
std::string PrepareCommandLine(std::span<const char* const> arguments);

// FileOutput when the prepared text starts with "/F"; nothing after those two
// characters is examined.
RunMode ChooseRunMode(std::string_view prepared_text);

// The mode of the whole command line. A first argument that is exactly
// "--help" or "-h" asks for the usage and "--version" for the version, as
// every program of the shell answers them; those words would otherwise open
// the windows, which read no argument. Any other command line goes by its
// prepared text, so "/F" and everything else keep their meaning.
RunMode ChooseRunMode(std::span<const char* const> arguments);

// What --help prints: the ways to start the program, a few lines.
std::string UsageText();

// What --version prints: the program's name and version, one line.
std::string VersionText();

}  // namespace startup
