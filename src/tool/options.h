// What several subcommands' command lines share: whole numbers checked whole,
// and the options that shape how a quotation is shown.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "tool/output.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace tool {

inline constexpr std::int64_t kMostBytes = INT64_MAX;
inline constexpr std::int64_t kMostPicks = INT64_MAX;
inline constexpr std::int64_t kMostColumns = INT_MAX;

// A number on the command line is decimal digits and nothing else, from
// `least` to `most`: "12abc", "1e5", "0x10", "50.9", "-5", "+5" and a number
// past the range are refused whole, never read in part.
std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t least,
                                        std::int64_t most);

// The check behind every numeric option: a refusal is one short line that
// names the value as typed (cut short and safe for the terminal) and the
// range.
CLI::Validator NumberFrom(std::int64_t least, std::int64_t most);

// --width N and --one-line.
void AddShowOptions(CLI::App& command, ShowOptions& show);

// On a terminal, quotations are wrapped to its width unless --width gave
// one, --one-line keeps each on one line or --raw asks for the bytes as
// stored; anywhere else (a pipe, a file) they are not wrapped.
void WrapToTerminal(std::FILE* out, ShowOptions& show);

// The text of an argument that may be left out: empty is left out.
inline std::optional<std::string> Given(const std::string& value) {
  return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

}  // namespace tool
