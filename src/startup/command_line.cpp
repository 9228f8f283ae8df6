/*
 * Turns the arguments into one run mode and supplies the usage and version texts. The first
 * argument is compared as typed with the help and version words; failing that, all arguments
 * become one normalized text whose first two characters choose between file output and windows.
 */
#include "startup/command_line.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace startup {

std::string PrepareCommandLine(std::span<const char* const> arguments) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) {
      text += ' ';
    }
    text += arguments[i];
  }
  const std::size_t first = text.find_first_not_of(' ');
  // An empty or all-blank text has no such position and ends up empty, which selects the windows.
  // Arguments " " and "/fx" join to "  /fx", lose two blanks and become "/FX": file output.
  text.erase(0, first == std::string::npos ? text.size() : first);
  // The explicit length 2 keeps the NUL in the searched set.
  const std::size_t cut = text.find_first_of(std::string_view("\r\0", 2));
  if (cut != std::string::npos) {
    text.resize(cut);
  }
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - ('a' - 'A'));
    }
  }
  return text;
}

RunMode ChooseRunMode(std::string_view prepared_text) {
  return prepared_text.starts_with("/F") ? RunMode::FileOutput : RunMode::Windowed;
}

RunMode ChooseRunMode(std::span<const char* const> arguments) {
  if (!arguments.empty() && arguments[0] != nullptr) {
    const std::string_view first = arguments[0];
    // Case counts here: "--HELP" falls through to the windows.
    if (first == "--help" || first == "-h") {
      return RunMode::Usage;
    }
    if (first == "--version") {
      return RunMode::Version;
    }
  }
  return ChooseRunMode(PrepareCommandLine(arguments));
}

std::string UsageText() {
  return "Usage: velmora          a quotation from the active collection, in windows\n"
         "       velmora /F       one quotation written to quote.out, no window\n"
         "       velmora --help   this text (also -h); --version: the version\n"
         "\n"
         "The files lie in VELMORA_HOME when it is set, else beside the program.\n"
         "velmora-tool puts quotations on standard output; see velmora(1).\n";
}

std::string VersionText() {
  return std::string("velmora ") + VELMORA_VERSION + "\n";
}

}  // namespace startup
