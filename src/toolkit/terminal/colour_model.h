// How a terminal takes colour numbers, as its terminfo entry describes it,
// and the number it gets for each colour of the DOS palette. Most entries
// number a palette of 8, 16 or 256 colours; a direct-colour entry (xterm-
// direct, kitty-direct, alacritty-direct) takes a number as an RGB value, so
// that the palette numbers 8 to 15 would come out as near-black blues there.
// No terminal is touched in this unit.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/backend.h"

namespace toolkit::terminal {

// The entry's RGB capability, which says that its colour numbers are RGB
// values: a flag, the bits of each component as a number, or the bits of
// red, green and blue as a string "8/8/8".
struct RgbCapability {
  enum class Form { Absent, Flag, Number, Text };
  Form form = Form::Absent;
  int number = 0;
  std::string text;
};

struct ColourModel {
  enum class Kind {
    Eight,    // eight colours: the bright foregrounds are bold (see ColoursOf)
    Indexed,  // sixteen or more palette colours, the DOS order kept
    Direct,   // RGB values of the given bits per component
  };
  Kind kind = Kind::Eight;
  int red_bits = 0;
  int green_bits = 0;
  int blue_bits = 0;
  friend bool operator==(const ColourModel&, const ColourModel&) = default;
};

// From the entry's `colors` and its RGB capability. Direct where the entry
// says RGB, or where it has 2^24 colours or more (as ncurses' direct-colour
// entries do), and the components fit in its number of colours, which must
// be more than the 256 of a palette.
ColourModel ChooseColourModel(long colours, const RgbCapability& rgb);

// The DOS palette's colour as 0xRRGGBB (4 red is 0xAA0000, 6 brown 0xAA5500).
std::uint32_t DosRgb(Colour colour);

// The colour number to hand to the curses library for a DOS colour.
int TerminalColour(const ColourModel& model, Colour colour);

// What a cell of these DOS colours is sent as: the colour numbers of its
// pair, and whether it is bold (the bright foregrounds of eight colours).
struct CellColours {
  int fg = 0;
  int bg = 0;
  bool bold = false;
  friend bool operator==(const CellColours&, const CellColours&) = default;
};
CellColours ColoursOf(const ColourModel& model, Colour foreground, Colour background);

}  // namespace toolkit::terminal
