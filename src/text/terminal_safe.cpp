#include "text/terminal_safe.h"

#include "text/cp437.h"
#include "text/utf8.h"

namespace text {
namespace {

template <typename Sink>
void Decode(std::string_view bytes, Sink sink) {
  if (IsValidUtf8(bytes)) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t length = Utf8SequenceAt(bytes, i, &cp);
      sink(cp);
      i += length;
    }
    return;
  }
  // Decided for the whole string, as the windows decide it: DOS box drawing
  // would otherwise read as a UTF-8 letter here and there.
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    sink(byte < 0x80 ? char32_t{byte} : Cp437ToUnicode(byte));
  }
}

}  // namespace

bool IsTerminalControl(char32_t cp) {
  if (cp == U'\n' || cp == U'\t') {
    return false;
  }
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  Decode(bytes, [&out](char32_t cp) { AppendUtf8(out, cp); });
  return out;
}

std::string ToTerminalText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  Decode(bytes, [&out](char32_t cp) {
    if (!IsTerminalControl(cp)) {
      AppendUtf8(out, cp);
    }
  });
  return out;
}

std::string ToTerminalLine(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  Decode(bytes, [&out](char32_t cp) {
    if (IsTerminalControl(cp) || cp == U'\n' || cp == U'\t') {
      out += '?';
    } else {
      AppendUtf8(out, cp);
    }
  });
  return out;
}

}  // namespace text
