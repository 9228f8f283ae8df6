#include "tool/output.h"

#include <vector>

#include "text/cell_width.h"
#include "text/terminal_safe.h"
#include "text/utf8.h"

namespace tool {
namespace {

// Breaks one line between words so that no piece takes more than `width`
// cells of the terminal, unless a single word does. Cells are counted as the
// windows count them: two for a wide character, none for a combining mark.
void Wrap(std::string_view line, std::size_t width, std::string& out) {
  std::size_t used = 0;
  std::size_t start = 0;
  bool first = true;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) {
      end = line.size();
    }
    const std::string_view word = line.substr(start, end - start);
    const auto columns = static_cast<std::size_t>(text::Utf8Width(word));
    if (!first && used + 1 + columns > width) {
      out += '\n';
      used = 0;
    } else if (!first) {
      out += ' ';
      ++used;
    }
    out.append(word);
    used += columns;
    first = false;
    start = end + 1;
  }
}

}  // namespace

std::string ShowText(std::string_view bytes, bool raw) {
  return raw ? std::string(bytes) : text::ToTerminalText(bytes);
}

std::string ShowOnOneLine(std::string_view bytes, bool raw) {
  return raw ? std::string(bytes) : text::ToTerminalLine(bytes);
}

std::size_t CellsOf(std::string_view shown) {
  return static_cast<std::size_t>(text::Utf8Width(shown));
}

std::string ShowQuotation(std::string_view bytes, const ShowOptions& options) {
  std::string shown = ShowText(bytes, options.raw);
  std::string out;
  if (options.one_line) {
    for (const char c : shown) {
      if (c == '\n') {
        out += " / ";
      } else {
        out += c;
      }
    }
  } else if (options.width > 0) {
    std::size_t start = 0;
    while (true) {
      const std::size_t end = shown.find('\n', start);
      Wrap(std::string_view(shown).substr(start, end == std::string::npos ? end : end - start),
           static_cast<std::size_t>(options.width), out);
      if (end == std::string::npos) {
        break;
      }
      out += '\n';
      start = end + 1;
    }
  } else {
    // Taken over, not copied: many picks in a row then leave fewer sizes of
    // freed block behind.
    out = std::move(shown);
  }
  out += '\n';
  return out;
}

}  // namespace tool
