#include "text/cell_width.h"

#include <locale.h>
#include <wchar.h>

#include <cstddef>

#include "text/utf8.h"

namespace text {
namespace {

// The C library's table, read through a UTF-8 locale of our own whatever
// the program's locale is: it is the table tmux and xterm use here, so a
// width we count is the width the terminal gives.
locale_t Utf8Locale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return made != static_cast<locale_t>(nullptr) ? made : LC_GLOBAL_LOCALE;
  }();
  return locale;
}

int LibraryWidth(char32_t cp) {
  const locale_t before = uselocale(Utf8Locale());
  const int width = wcwidth(static_cast<wchar_t>(cp));
  uselocale(before);
  return width;
}

bool IsFormatControl(char32_t cp) {
  return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF;
}

}  // namespace

int CodePointWidth(char32_t cp) {
  if (cp < 0x300)
    return 1;  // controls among them: they show as their code page 437 glyphs
  if (IsFormatControl(cp))
    return 0;
  const int width = LibraryWidth(cp);
  // A code point the table does not know is shown as one replacement mark.
  return width < 0 ? 1 : width;
}

bool IsMark(char32_t cp) {
  return cp >= 0x300 && !IsFormatControl(cp) && LibraryWidth(cp) == 0;
}

int Utf8Width(std::string_view utf8) {
  int width = 0;
  char32_t cp = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = Utf8SequenceAt(utf8, i, &cp);
    width += length == 0 ? 1 : CodePointWidth(cp);
    i += length == 0 ? 1 : length;
  }
  return width;
}

}  // namespace text
