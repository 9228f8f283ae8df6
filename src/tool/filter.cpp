#include "tool/filter.h"

#include "text/terminal_safe.h"
#include "text/utf8.h"
#include "tool/context.h"
#include "tool/pattern_bounds.h"

namespace tool {

Pattern::Pattern(const std::string& expression, bool ignore_case, PatternSyntax syntax) {
  UseCharacterLocale();
  // The command line refuses these first, also by a trial, as usage
  // errors; the measure guards every other way in.
  if (const std::string why = WhyPastBounds(expression); !why.empty()) {
    throw ToolError("", "the pattern " + why);
  }
  const int flags = (syntax == PatternSyntax::Extended ? REG_EXTENDED : REG_NEWLINE) | REG_NOSUB |
                    (ignore_case ? REG_ICASE : 0);
  if (const int status = ::regcomp(&compiled_, expression.c_str(), flags); status != 0) {
    char reason[256];
    ::regerror(status, &compiled_, reason, sizeof reason);
    ::regfree(&compiled_);
    throw ToolError(expression, reason);
  }
}

Pattern::~Pattern() {
  ::regfree(&compiled_);
}

bool Pattern::Matches(const std::string& bytes) const {
  // Matched as shown, so a pattern typed in UTF-8 finds a DOS collection's
  // letters too. Text that is valid UTF-8 is shown as it stands and matched
  // where it lies; only other text is spelt anew through code page 437.
  if (text::IsValidUtf8(bytes)) {
    return Search(bytes);
  }
  return Search(text::Cp437ToUtf8(bytes));
}

bool Pattern::Search(std::string_view shown) const {
  // REG_STARTEND bounds the text by its length, so a NUL inside a binary
  // entry is text and not its end.
  regmatch_t range[1];
  range[0].rm_so = 0;
  range[0].rm_eo = static_cast<regoff_t>(shown.size());
  return ::regexec(&compiled_, shown.data(), 1, range, REG_STARTEND) == 0;
}

}  // namespace tool
