#include "tool/filter.h"

#include <clocale>

#include "text/terminal_safe.h"
#include "tool/context.h"

namespace tool {

Pattern::Pattern(const std::string& expression, bool ignore_case, PatternSyntax syntax) {
  // Letters beyond ASCII match without regard to case as the user's locale
  // says. Set here, not at start-up: loading the locale costs a plain pick
  // a megabyte and a good part of its time.
  static const bool locale_set = std::setlocale(LC_CTYPE, "") != nullptr;
  static_cast<void>(locale_set);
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
  // letters too; REG_STARTEND lets a NUL inside a binary entry be text.
  const std::string shown = text::ToUtf8(bytes);
  regmatch_t range[1];
  range[0].rm_so = 0;
  range[0].rm_eo = static_cast<regoff_t>(shown.size());
  return ::regexec(&compiled_, shown.c_str(), 1, range, REG_STARTEND) == 0;
}

}  // namespace tool
