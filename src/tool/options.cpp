/*
 * Parses and checks numeric options, and settles the width at which quotations wrap. NumberFrom
 * and the --width callback both go through WholeNumber, so what the check accepts the callback can
 * convert. WrapToTerminal fills in a width only where parsing left none, so it belongs after
 * parsing.
 */
#include "tool/options.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <string>

namespace tool {

std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t least,
                                        std::int64_t most) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const int digit = c - '0';
    // Tested before multiplying, so the sum can't overflow: with most 50, "51" stops at its 1, as
    // 5 > (50 - 1) / 10 = 4.
    if (value > (most - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  // Checked only at the end, because the leading digits of a valid number may lie below least.
  if (value < least) {
    return std::nullopt;
  }
  return value;
}

CLI::Validator NumberFrom(std::int64_t least, std::int64_t most) {
  CLI::Validator check(
      [least, most](std::string& text) -> std::string {
        if (WholeNumber(text, least, most)) {
          return "";
        }
        constexpr std::size_t kShown = 24;
        std::string shown = ShowText(text.substr(0, kShown), false);
        if (text.size() > kShown) {
          shown += "...";
        }
        return "\"" + shown + "\" is not a whole number from " + std::to_string(least) + " to " +
               std::to_string(most);
      },
      "");
  return check;
}

void AddShowOptions(CLI::App& command, ShowOptions& show) {
  command
      .add_option_function<std::string>(
          "--width",
          [&show](const std::string& text) {
            // CLI11 runs the check first, so the optional holds a value, and kMostColumns keeps it
            // within int. `show` is held by reference and must outlive parsing.
            show.width = static_cast<int>(*WholeNumber(text, 1, kMostColumns));
          },
          "wrap at N terminal cells, between words")
      ->type_name("N")
      ->check(NumberFrom(1, kMostColumns));
  command.add_flag("--one-line", show.one_line, "line breaks become \" / \"");
}

}  // namespace tool

namespace tool {

void WrapToTerminal(std::FILE* out, ShowOptions& show) {
  if (show.width > 0 || show.one_line || show.raw) {
    return;
  }
  const int fd = out == nullptr ? -1 : ::fileno(out);
  struct winsize size {};
  // A terminal may report zero columns; width then stays 0, which means no wrapping.
  if (fd >= 0 && ::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    show.width = size.ws_col;
  }
}

}  // namespace tool
