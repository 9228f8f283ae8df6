#include "startup/command_line.h"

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
  text.erase(0, first == std::string::npos ? text.size() : first);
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

}  // namespace startup
