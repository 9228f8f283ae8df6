// Code page 437: the glyph of every byte as DOS showed it, control bytes
// included (1 is a smiling face, 10 a ringed square, 127 a house).
#pragma once

#include <optional>

namespace text {

char32_t Cp437ToUnicode(unsigned char byte);

// The byte that shows the code point in code page 437, if there is one.
std::optional<unsigned char> UnicodeToCp437(char32_t code_point);

// What a cell shows for a code point: the code point itself, except that the
// control code points (below 32, 127, 128 to 159) become the code page 437
// glyph of the same number, so no cell ever holds a control character.
char32_t DisplayGlyph(char32_t code_point);

}  // namespace text
