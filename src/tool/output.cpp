#include "tool/output.h"

#include <vector>

#include "text/terminal_safe.h"

namespace tool {
namespace {

// Columns a UTF-8 string takes, one per code point (continuation bytes take
// none).
std::size_t Columns(std::string_view utf8) {
  std::size_t columns = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++columns;
    }
  }
  return columns;
}

// Breaks one line between words so that no piece is wider than `width`,
// unless a single word is.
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
    const std::size_t columns = Columns(word);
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

std::string ShowQuotation(std::string_view bytes, const ShowOptions& options) {
  const std::string shown = ShowText(bytes, options.raw);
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
    out = shown;
  }
  out += '\n';
  return out;
}

}  // namespace tool
