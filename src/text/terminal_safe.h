// Stored text on its way to a terminal. Quotations are byte strings from
// anywhere: written on DOS in code page 437, written today in UTF-8, or made
// to steer the terminal that shows them (ESC [ 2 J clears the screen, OSC 52
// writes the clipboard). The tool shows them as the windows do and leaves
// out every control character.
#pragma once

#include <string>
#include <string_view>

namespace text {

// A control character a terminal would act on: C0 other than line feed and
// tab, DEL, C1. ESC (27) is one of the C0 ones.
bool IsTerminalControl(char32_t code_point);

// The bytes as the windows read them, spelt in UTF-8: decoded as UTF-8 when
// the whole string is valid UTF-8, else byte by byte through code page 437
// (the bytes below 128 standing for themselves). Control characters stay.
std::string ToUtf8(std::string_view bytes);

// The bytes read through code page 437 whatever they hold, spelt in UTF-8
// (the bytes below 128 standing for themselves): ToUtf8 for a string that is
// not valid UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);

// ToUtf8 with every escape sequence left out whole (ECMA-48: ESC and its
// final byte, CSI up to its final byte, OSC, DCS, SOS, PM and APC up to their
// terminator, in their ESC and their C1 forms), then every other terminal
// control character.
std::string ToTerminalText(std::string_view bytes);

// ToTerminalText decoded and spelt again code point by code point, as it is
// for a text that holds a control; its quick way for a text that holds none
// must give the same bytes, which the tests compare with this.
std::string ToTerminalTextByCodePoint(std::string_view bytes);

// The bytes as one line of a terminal, for a name in a message or a row:
// each escape sequence and every other control character, line feed and tab
// included, shows as one '?', as ls shows a control character.
std::string ToTerminalLine(std::string_view bytes);

}  // namespace text
