/*
 * Turns byte strings into glyphs with cell widths and byte offsets, and builds measuring, access
 * keys and line breaking on them. One test of the whole string, IsValidUtf8, picks the reading;
 * DecodeText, DisplayWidth and EncodeForText must agree on it, or widths and new bytes would not
 * match the text. Wrapping passes from WrapLines through WrapText to WrapGlyphs, which calls
 * WrapLineAt again and again, each line's next glyph index being the start of the following one.
 * No state is kept between calls.
 */
#include "toolkit/text_layout.h"

#include <algorithm>
#include <utility>

#include "text/cell_width.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "toolkit/names.h"

namespace toolkit {

using text::AppendUtf8;
using text::Cp437ToUnicode;
using text::IsValidUtf8;
using text::UnicodeToCp437;
using text::Utf8SequenceAt;

namespace {

bool IsBlank(const Glyph& g) {
  return g.code_point == U' ';
}

}  // namespace

std::vector<Glyph> DecodeText(std::string_view bytes) {
  std::vector<Glyph> glyphs;
  // A glyph takes at least one byte, so the byte count is an upper bound and the vector never
  // grows in the loops.
  glyphs.reserve(bytes.size());
  if (IsValidUtf8(bytes)) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t length = Utf8SequenceAt(bytes, i, &cp);
      glyphs.push_back(Glyph{cp, CodePointWidth(cp), i, length});
      i += length;
    }
  } else {
    // Written on DOS: every byte is one glyph of code page 437. The whole
    // string goes one way: DOS box drawing such as "\xCD\xBB" would read
    // as a UTF-8 letter if its parts were judged one by one.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      // ASCII bytes keep their own value, so a line feed stays U+000A and WrapLineAt can still
      // break at it.
      const char32_t cp = byte < 0x80 ? char32_t{byte} : Cp437ToUnicode(byte);
      glyphs.push_back(Glyph{cp, 1, i, 1});
    }
  }
  return glyphs;
}

std::vector<Glyph>::const_iterator GlyphAtOffset(const std::vector<Glyph>& glyphs,
                                                 std::size_t offset) {
  // The binary search relies on the ascending offsets that DecodeText produces. An offset inside a
  // multi-byte glyph finds the glyph after it, and one beyond the last glyph's start gives end().
  return std::lower_bound(glyphs.begin(), glyphs.end(), offset,
                          [](const Glyph& g, std::size_t o) { return g.offset < o; });
}

int DisplayWidth(std::string_view bytes) {
  // As DecodeText reads the bytes, without keeping the glyphs: a byte of
  // code page 437 is one cell.
  if (!IsValidUtf8(bytes))
    return static_cast<int>(bytes.size());
  int width = 0;
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    i += Utf8SequenceAt(bytes, i, &cp);
    width += CodePointWidth(cp);
  }
  return width;
}

std::string EncodeForText(char32_t cp, std::string_view existing_text) {
  return EncodeGlyph(cp, IsValidUtf8(existing_text));
}

std::string EncodeGlyph(char32_t cp, bool text_is_utf8) {
  std::string out;
  if (!text_is_utf8) {
    // A code point that code page 437 lacks falls through to UTF-8, so the result may be several
    // bytes long even here.
    if (const auto byte = UnicodeToCp437(cp)) {
      out += static_cast<char>(*byte);
      return out;
    }
  }
  AppendUtf8(out, cp);
  return out;
}

AccessKeyText ParseAccessKey(std::string_view caption) {
  AccessKeyText result;
  result.text.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // An "&" that is the very last byte marks nothing and stays in the text.
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      // The first marker wins; later ones are still taken out of the text but set no key. For "&&"
      // the second "&" arrives here, is no key, and is added once below.
      if (caption[i] != '&' && result.key == 0) {
        result.key = static_cast<unsigned char>(caption[i]);
        result.key_offset = result.text.size();
      }
    }
    result.text += caption[i];
  }
  return result;
}

bool SameAccessKey(char32_t a, char32_t b) {
  // Zero means no key, so two captions without one never match.
  return a != 0 && LowerAscii(a) == LowerAscii(b);
}

std::vector<LineSpan> WrapText(std::string_view text, int width, bool break_at_line_feed) {
  return WrapGlyphs(DecodeText(text), text.size(), width, break_at_line_feed);
}

WrappedLine WrapLineAt(const std::vector<Glyph>& glyphs, std::size_t text_size, std::size_t first,
                       int width, bool break_at_line_feed) {
  width = std::max(width, 1);
  auto offset_of = [&](std::size_t index) {
    return index < glyphs.size() ? glyphs[index].offset : text_size;
  };
  int col = 0;
  std::size_t word_start = first;  // last word that began after a blank
  for (std::size_t i = first; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    if (break_at_line_feed && g.code_point == U'\n') {
      // An empty line is possible here: "a\n" gives [0,1) and then [2,2), as the next line starts
      // behind the line feed.
      return WrappedLine{LineSpan{offset_of(first), offset_of(i)}, i + 1, false};
    }
    if (IsBlank(g)) {
      // Blanks never start a new line, so col may pass width here; the next word then breaks.
      col += g.width;  // blanks hang at the end of the line
      continue;
    }
    if (i > first && IsBlank(glyphs[i - 1]))
      word_start = i;
    // With width 4, "ab cd" overflows at 'd' and breaks before "cd", giving [0,3); "abcde" has no
    // later word start and is cut before 'e', giving [0,4). The test i > first keeps at least one
    // glyph on the line, even a two-cell glyph at width 1, so WrapGlyphs always moves on.
    if (col + g.width > width && i > first) {
      const std::size_t end = word_start > first ? word_start : i;
      return WrappedLine{LineSpan{offset_of(first), offset_of(end)}, end, false};
    }
    col += g.width;
  }
  return WrappedLine{LineSpan{offset_of(first), text_size}, glyphs.size(), true};
}

std::vector<LineSpan> WrapGlyphs(const std::vector<Glyph>& glyphs, std::size_t text_size, int width,
                                 bool break_at_line_feed) {
  std::vector<LineSpan> lines;
  std::size_t first = 0;
  // Ends because next lies beyond first on every line but the last. Empty text yields the single
  // span [0,0).
  while (true) {
    const WrappedLine line = WrapLineAt(glyphs, text_size, first, width, break_at_line_feed);
    lines.push_back(line.span);
    if (line.last)
      break;
    first = line.next;
  }
  return lines;
}

std::vector<std::string> WrapLines(std::string_view text, int width) {
  std::vector<std::string> result;
  for (const LineSpan& span : WrapText(text, width, true)) {
    std::string line(text.substr(span.begin, span.end - span.begin));
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    result.push_back(std::move(line));
  }
  return result;
}

int AlignOffset(int field_width, int text_width, int align) {
  if (text_width >= field_width)
    return 0;
  switch (align) {
    case 1:
      return field_width - text_width;
    case 2:
      // An odd spare cell goes to the right: field 10 and text 5 leave 2 cells before and 3 after.
      return (field_width - text_width) / 2;
    default:
      return 0;
  }
}

}  // namespace toolkit
