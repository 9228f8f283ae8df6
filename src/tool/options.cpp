#include "tool/options.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <string>

#include "tool/pattern_bounds.h"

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
    if (value > (most - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  if (value < least) {
    return std::nullopt;
  }
  return value;
}

namespace {

// Text that people read as a whole number: digits, a minus sign before them
// allowed. Those that are not digits alone, or lie outside the range, are
// refused all the same; this only chooses the words of the refusal.
bool ReadsAsANumber(std::string_view text) {
  if (text.starts_with('-')) {
    text.remove_prefix(1);
  }
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string NumberProblem(std::string_view text, std::int64_t least, std::int64_t most) {
  if (WholeNumber(text, least, most)) {
    return "";
  }
  if (ReadsAsANumber(text)) {
    const bool negative = text.starts_with('-');
    const std::string_view digits = text.substr(negative ? 1 : 0);
    const bool zero = digits.find_first_not_of('0') == std::string_view::npos;
    const std::optional<std::int64_t> value = WholeNumber(digits, 0, most);
    if ((negative && !zero) || (value && *value < least)) {
      return "must be at least " + std::to_string(least);
    }
    if (!value) {
      return "must be at most " + std::to_string(most);
    }
    // In the range, but not written in digits alone ("-0").
  }
  constexpr std::size_t kShown = 24;
  std::string shown = ShowText(text.substr(0, kShown), false);
  if (text.size() > kShown) {
    shown += "...";
  }
  return "must be a whole number in digits, not \"" + shown + "\"";
}

CLI::Validator NumberFrom(std::int64_t least, std::int64_t most) {
  // The message follows the option's name: "--count must be at least 1".
  CLI::Validator check(
      [least, most](std::string& text) -> std::string { return NumberProblem(text, least, most); },
      "");
  return check;
}

CLI::Validator Matchable() {
  return CLI::Validator([](std::string& expression) { return WhyNotMatchable(expression); }, "");
}

void AddShowOptions(CLI::App& command, ShowOptions& show) {
  command
      .add_option_function<std::string>(
          "--width",
          [&show](const std::string& text) {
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
  if (fd >= 0 && ::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    show.width = size.ws_col;
  }
}

}  // namespace tool
