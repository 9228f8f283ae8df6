// UTF-8: reading one sequence, telling whether a byte string is valid
// UTF-8 as a whole, and writing a code point. The terminal, the virtual
// screen's text rows, the event logs and the command-line tool all spell
// glyphs this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Length of the valid UTF-8 sequence at bytes[i], 0 when it is not valid
// (overlong forms, surrogates, code points past U+10FFFF and cut-short
// sequences are not). The code point goes to *out.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t i, char32_t* out);

bool IsValidUtf8(std::string_view bytes);

inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace text
