/*
 * Builds quoted JSON strings in one pass, escaping quotes, backslashes and controls and copying
 * the rest. JsonString converts its input to UTF-8 before the pass; JsonName walks the original
 * bytes, so undecodable ones stay recoverable.
 */
#include "tool/json.h"

#include <cstdio>

#include "text/terminal_safe.h"
#include "text/utf8.h"

namespace tool {

std::string JsonString(std::string_view bytes) {
  const std::string utf8 = text::ToUtf8(bytes);
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    // C1 controls are U+0080 to U+009F, two bytes in UTF-8.
    const bool c1 = byte == 0xC2 && i + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F || c1) {
      // Escaped, so that no control character reaches the terminal even
      // inside a string.
      char escaped[8];
      const unsigned code = c1 ? static_cast<unsigned char>(utf8[++i]) : byte;
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonName(std::string_view bytes) {
  std::string out = "\"";
  char escaped[8];
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const std::size_t length = text::Utf8SequenceAt(bytes, i, &cp);
    if (length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x",
                    0xDC00u + static_cast<unsigned char>(bytes[i]));
      out += escaped;
      ++i;
      continue;
    }
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
      out += escaped;
    } else {
      // Copied as found, since the sequence is already valid UTF-8.
      out.append(bytes.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

}  // namespace tool
