// How many terminal cells a character takes. The windows lay out their text
// by it and velmora-tool wraps its output by it, so both agree with each
// other and with the terminal.
#pragma once

#include <string_view>

namespace text {

// Cells a code point takes, as the C library's table counts them (the
// table the terminals use): 2 for wide characters, 0 for combining marks
// and invisible format controls (zero-width space and joiners, direction
// marks, the byte order mark: some terminals mishandle them, so the windows
// never send them), else 1. A control code point counts 1 (it
// shows as its code page 437 glyph), and so does one the table does not
// know (it shows as a replacement mark).
int CodePointWidth(char32_t code_point);

// A zero-width code point drawn in the cell of the glyph before it (an
// accent, a vowel sign, a variation selector); format controls are not.
bool IsMark(char32_t code_point);

// Cells of a UTF-8 string, the sum of its code points' widths; a byte that
// begins no valid sequence counts one cell.
int Utf8Width(std::string_view utf8);

}  // namespace text
