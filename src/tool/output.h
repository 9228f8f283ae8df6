// A quotation as the tool prints it: a line feed inside it is a line break,
// control characters are left out unless the raw bytes are asked for, text
// that is not UTF-8 is shown in code page 437, and the output ends with one
// line feed.
#pragma once

#include <string>
#include <string_view>

namespace tool {

struct ShowOptions {
  bool raw = false;
  int width = 0;          // 0: no wrapping; else cells, broken between words
  bool one_line = false;  // line breaks become " / "
};

std::string ShowQuotation(std::string_view bytes, const ShowOptions& options);

// The text of a title, a name or a message, safe for the terminal (or as
// stored with raw), without a line end.
std::string ShowText(std::string_view bytes, bool raw);

// A name or a title on one row of a listing: as ShowText, but every control
// character, line feed and tab included, shows as "?" (as ls shows them), so
// that the row stays one line and its columns stay in place.
std::string ShowOnOneLine(std::string_view bytes, bool raw);

// Cells a string ShowText or ShowOnOneLine gave takes on the terminal.
std::size_t CellsOf(std::string_view shown);

}  // namespace tool
