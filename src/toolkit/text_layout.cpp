#include "toolkit/text_layout.h"

#include <algorithm>
#include <array>
#include <utility>

#include "toolkit/cp437.h"
#include "toolkit/names.h"
#include "toolkit/utf8.h"

namespace toolkit {

namespace {

using Range = std::pair<char32_t, char32_t>;

// Characters that take no cell of their own: combining marks, joiners,
// variation selectors, the byte order mark.
constexpr std::array<Range, 15> kZeroWidth = {{
    {0x0300, 0x036F},
    {0x0483, 0x0489},
    {0x0591, 0x05BD},
    {0x0610, 0x061A},
    {0x064B, 0x065F},
    {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x2064},
    {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},
    {0xE0100, 0xE01EF},
}};

// East Asian wide and full-width characters, and the emoji shown wide.
constexpr std::array<Range, 24> kWide = {{
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
    {0x1B000, 0x1B2FF}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}, {0x17000, 0x18AFF},
}};

template <std::size_t N>
bool InRanges(const std::array<Range, N>& ranges, char32_t cp) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [cp](const Range& r) { return cp >= r.first && cp <= r.second; });
}

// Length of the valid UTF-8 sequence at bytes[i], 0 when it is not valid.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t i, char32_t* out) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  std::size_t length;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > bytes.size())
    return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  *out = cp;
  return length;
}

bool IsBlank(const Glyph& g) {
  return g.code_point == U' ';
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8SequenceAt(bytes, i, &cp);
    if (length == 0)
      return false;
    i += length;
  }
  return true;
}

int CodePointWidth(char32_t cp) {
  if (cp < 0x300)
    return 1;
  if (InRanges(kZeroWidth, cp))
    return 0;
  if (InRanges(kWide, cp))
    return 2;
  return 1;
}

std::vector<Glyph> DecodeText(std::string_view bytes) {
  std::vector<Glyph> glyphs;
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
      const char32_t cp = byte < 0x80 ? char32_t{byte} : Cp437ToUnicode(byte);
      glyphs.push_back(Glyph{cp, 1, i, 1});
    }
  }
  return glyphs;
}

std::vector<Glyph>::const_iterator GlyphAtOffset(const std::vector<Glyph>& glyphs,
                                                 std::size_t offset) {
  return std::lower_bound(glyphs.begin(), glyphs.end(), offset,
                          [](const Glyph& g, std::size_t o) { return g.offset < o; });
}

int DisplayWidth(std::string_view bytes) {
  int width = 0;
  for (const Glyph& g : DecodeText(bytes))
    width += g.width;
  return width;
}

std::string EncodeForText(char32_t cp, std::string_view existing_text) {
  return EncodeGlyph(cp, IsValidUtf8(existing_text));
}

std::string EncodeGlyph(char32_t cp, bool text_is_utf8) {
  std::string out;
  if (!text_is_utf8) {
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
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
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
      return WrappedLine{LineSpan{offset_of(first), offset_of(i)}, i + 1, false};
    }
    if (IsBlank(g)) {
      col += g.width;  // blanks hang at the end of the line
      continue;
    }
    if (i > first && IsBlank(glyphs[i - 1]))
      word_start = i;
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
      return (field_width - text_width) / 2;
    default:
      return 0;
  }
}

}  // namespace toolkit
