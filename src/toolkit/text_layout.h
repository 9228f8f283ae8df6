// Byte strings as the screen shows them: decoded as UTF-8 when the whole
// string is valid UTF-8, else byte by byte through code page 437; the width
// of each glyph in cells; captions with access keys; lines broken between
// words at a width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/cell_width.h"

namespace toolkit {

struct Glyph {
  char32_t code_point = U' ';  // as decoded; may be a control code point
  int width = 1;               // cells: 0 (a mark or a format control), 1 or 2
  std::size_t offset = 0;      // first byte in the string
  std::size_t length = 1;      // bytes
};

std::vector<Glyph> DecodeText(std::string_view bytes);
// The first glyph that begins at or after the byte offset.
std::vector<Glyph>::const_iterator GlyphAtOffset(const std::vector<Glyph>& glyphs,
                                                 std::size_t offset);

// The widths of code points come from the shared table: CodePointWidth
// (0, 1 or 2 cells) and IsMark (drawn in the cell of the glyph before it).
using text::CodePointWidth;
using text::IsMark;
int DisplayWidth(std::string_view bytes);

// Bytes that write the code point into a string of the given kind: UTF-8
// when the string is UTF-8 (or empty), its code page 437 byte otherwise
// where it has one.
std::string EncodeForText(char32_t code_point, std::string_view existing_text);
// The same, told whether the text is UTF-8 (IsValidUtf8) instead of reading it.
std::string EncodeGlyph(char32_t code_point, bool text_is_utf8);

// A caption with its "&" markers taken out: "E&xit" -> "Exit" with key 'x'
// at byte 1; "&&" stands for one "&".
struct AccessKeyText {
  std::string text;
  char32_t key = 0;                            // 0: none
  std::size_t key_offset = std::string::npos;  // byte offset of the key in text
};
AccessKeyText ParseAccessKey(std::string_view caption);
bool SameAccessKey(char32_t a, char32_t b);  // without regard to ASCII case

// One line of wrapped text as a byte range [begin, end). The blanks at which
// a line was broken stay at the end of that line; a line feed that broke a
// line belongs to neither line.
struct LineSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

// Breaks text between words so that every line's visible part fits width
// cells; a word longer than the width is cut. With break_at_line_feed a
// line feed ends the line. There is always at least one line.
std::vector<LineSpan> WrapText(std::string_view text, int width, bool break_at_line_feed);
// The same for a text already decoded: its glyphs and its length in bytes.
std::vector<LineSpan> WrapGlyphs(const std::vector<Glyph>& glyphs, std::size_t text_size, int width,
                                 bool break_at_line_feed);

// One line of WrapGlyphs' result: the line that begins at glyph `first`, which
// must begin one; `next` is the glyph that begins the line after it, and
// `last` says there is none. A line depends only on the glyphs from its own
// beginning on, so an edit need only break the lines around it again.
struct WrappedLine {
  LineSpan span;
  std::size_t next = 0;
  bool last = true;
};
WrappedLine WrapLineAt(const std::vector<Glyph>& glyphs, std::size_t text_size, std::size_t first,
                       int width, bool break_at_line_feed);

// The lines as strings, trailing blanks removed (for labels).
std::vector<std::string> WrapLines(std::string_view text, int width);

// Cells before a line of the given display width within a field.
int AlignOffset(int field_width, int text_width, int align /*0 left, 1 right, 2 centre*/);

}  // namespace toolkit
