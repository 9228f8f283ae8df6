// Which quotations a pick or a search takes: lengths in bytes, as the binary
// index stores them, and an extended regular expression matched against the
// text as the windows show it.
#pragma once

#include <regex.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tool {

// Extended, as --match and find take it, matched against the whole text;
// basic, as fortune -m and grep take it, where ^ and $ match at each line's
// start and end and . matches no line feed.
enum class PatternSyntax { Extended, Basic };

class Pattern {
 public:
  // Fails with a ToolError naming the pattern when it does not compile.
  Pattern(const std::string& expression, bool ignore_case,
          PatternSyntax syntax = PatternSyntax::Extended);
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  ~Pattern();

  bool Matches(const std::string& bytes) const;

 private:
  // The text as shown, UTF-8, matched whole.
  bool Search(std::string_view shown) const;

  regex_t compiled_;
};

struct Filter {
  std::optional<std::int64_t> at_most;    // --short
  std::optional<std::int64_t> more_than;  // --long
  std::shared_ptr<Pattern> pattern;       // --match

  bool Active() const { return at_most || more_than || pattern; }
  bool NeedsText() const { return pattern != nullptr; }
  bool LengthQualifies(std::int64_t length) const {
    return (!at_most || length <= *at_most) && (!more_than || length > *more_than);
  }
  // The lengths that qualify as two plain bounds, for a loop over many.
  struct LengthRange {
    std::int64_t more_than;
    std::int64_t at_most;
    bool Holds(std::int64_t length) const { return length > more_than && length <= at_most; }
  };
  LengthRange Lengths() const {
    return {more_than.value_or(std::numeric_limits<std::int64_t>::min()),
            at_most.value_or(std::numeric_limits<std::int64_t>::max())};
  }
  bool Qualifies(const std::string& bytes) const {
    return LengthQualifies(static_cast<std::int64_t>(bytes.size())) &&
           (!pattern || pattern->Matches(bytes));
  }
};

}  // namespace tool
