#include "toolkit/terminal/colour_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toolkit::terminal {
namespace {

using Form = RgbCapability::Form;
using Kind = ColourModel::Kind;

constexpr long kDirect = 0x1000000;

RgbCapability Flag() {
  RgbCapability rgb;
  rgb.form = Form::Flag;
  return rgb;
}
RgbCapability Bits(int each) {
  RgbCapability rgb;
  rgb.form = Form::Number;
  rgb.number = each;
  return rgb;
}
RgbCapability Text(std::string text) {
  RgbCapability rgb;
  rgb.form = Form::Text;
  rgb.text = std::move(text);
  return rgb;
}

struct EntryCase {
  const char* entry;
  long colours;
  RgbCapability rgb;
  ColourModel model;
};

// The entries of the terminfo database people meet, and the odd forms the
// RGB capability may take.
TEST(ColourModel, FollowsWhatTheEntrySays) {
  const std::vector<EntryCase> cases = {
      {"screen, linux", 8, {}, {Kind::Eight}},
      {"rxvt-16color", 16, {}, {Kind::Indexed}},
      {"xterm-256color, tmux-256color", 256, {}, {Kind::Indexed}},
      {"xterm-88color", 88, {}, {Kind::Indexed}},
      {"xterm-direct, kitty-direct, alacritty-direct", kDirect, Flag(), {Kind::Direct, 8, 8, 8}},
      {"2^24 colours without RGB", kDirect, {}, {Kind::Direct, 8, 8, 8}},
      {"RGB as bits per component", kDirect, Bits(8), {Kind::Direct, 8, 8, 8}},
      {"RGB as a string", kDirect, Text("8/8/8"), {Kind::Direct, 8, 8, 8}},
      {"16 bits, 5/6/5", 0x10000, Text("5/6/5"), {Kind::Direct, 5, 6, 5}},
      {"16 bits as a flag: red first", 0x10000, Flag(), {Kind::Direct, 6, 6, 4}},
      {"a string that says nothing", kDirect, Text("eight"), {Kind::Direct, 8, 8, 8}},
      // RGB values that the entry's colour numbers cannot hold: its palette.
      {"RGB with 256 colours but 8/8/8", 256, Text("8/8/8"), {Kind::Indexed}},
      {"RGB with 8 colours", 8, Flag(), {Kind::Eight}},
      {"RGB with 256 colours", 256, Flag(), {Kind::Indexed}},
  };
  for (const EntryCase& c : cases)
    EXPECT_EQ(ChooseColourModel(c.colours, c.rgb), c.model) << c.entry;
}

TEST(ColourModel, PaletteEntriesGetTheAnsiNumbersInTheDosOrder) {
  const ColourModel eight = ChooseColourModel(8, {});
  const ColourModel sixteen = ChooseColourModel(256, {});
  // DOS 1 blue, 4 red, 6 brown, 7 light grey; ANSI 4 blue, 1 red, 3 yellow.
  const std::vector<std::pair<Colour, int>> base = {{0, 0}, {1, 4}, {2, 2}, {3, 6},
                                                    {4, 1}, {5, 5}, {6, 3}, {7, 7}};
  for (const auto& [dos, ansi] : base) {
    EXPECT_EQ(TerminalColour(eight, dos), ansi) << int(dos);
    EXPECT_EQ(TerminalColour(sixteen, dos), ansi) << int(dos);
    // The bright forms: the same number and bold on eight colours, the
    // palette's upper half elsewhere.
    EXPECT_EQ(TerminalColour(eight, dos + 8), ansi) << int(dos);
    EXPECT_EQ(TerminalColour(sixteen, dos + 8), ansi + 8) << int(dos);
    EXPECT_FALSE(ColoursOf(eight, dos, 7).bold) << int(dos);
    EXPECT_TRUE(ColoursOf(eight, dos + 8, 7).bold) << int(dos);
    EXPECT_EQ(ColoursOf(eight, dos + 8, 7), (CellColours{ansi, 7, true})) << int(dos);
    EXPECT_EQ(ColoursOf(sixteen, dos + 8, 7), (CellColours{ansi + 8, 7, false})) << int(dos);
  }
}

// A highlighted menu item is light grey over black, its access key bright
// white. Eight colours would send the key as bold grey, which xterm's
// bitmap font draws with doubled strokes that fill the cell: the key is
// sent in a colour of its own there, not bold, and stays white elsewhere.
TEST(ColourModel, TheKeyOfAHighlightIsNotBoldOnEightColours) {
  const ColourModel eight = ChooseColourModel(8, {});
  const CellColours text = ColoursOf(eight, 7, 0);
  const CellColours key = ColoursOf(eight, 15, 0);
  EXPECT_EQ(text, (CellColours{7, 0, false}));
  EXPECT_FALSE(key.bold);
  EXPECT_EQ(key.bg, text.bg);
  EXPECT_NE(key.fg, text.fg);
  EXPECT_NE(key.fg, key.bg);
  EXPECT_EQ(key.fg, 3);  // yellow, DOS brown
  // The other bright foregrounds over black, greyed text among them, and
  // white over the other backgrounds stay bold.
  for (int fg = 8; fg < 15; ++fg)
    EXPECT_TRUE(ColoursOf(eight, static_cast<Colour>(fg), 0).bold) << fg;
  for (int bg = 1; bg < 8; ++bg)
    EXPECT_EQ(ColoursOf(eight, 15, static_cast<Colour>(bg)),
              (CellColours{7, TerminalColour(eight, static_cast<Colour>(bg)), true}))
        << bg;
  // Palettes with bright forms, and RGB values, keep the key white.
  EXPECT_EQ(ColoursOf(ChooseColourModel(16, {}), 15, 0), (CellColours{15, 0, false}));
  EXPECT_EQ(ColoursOf(ChooseColourModel(256, {}), 15, 0), (CellColours{15, 0, false}));
  EXPECT_EQ(ColoursOf(ChooseColourModel(kDirect, Flag()), 15, 0),
            (CellColours{0xFFFFFF, 0, false}));
}

TEST(ColourModel, DirectEntriesGetTheDosPalettesRgbValues) {
  const ColourModel direct = ChooseColourModel(kDirect, Flag());
  EXPECT_EQ(TerminalColour(direct, 4), 0xAA0000);   // the access keys' red
  EXPECT_EQ(TerminalColour(direct, 7), 0xAAAAAA);   // the windows' light grey
  EXPECT_EQ(TerminalColour(direct, 6), 0xAA5500);   // brown, not dark yellow
  EXPECT_EQ(TerminalColour(direct, 8), 0x555555);   // greyed items
  EXPECT_EQ(TerminalColour(direct, 15), 0xFFFFFF);  // a key on a highlight
  EXPECT_FALSE(ColoursOf(direct, 15, 7).bold);
  // Black and blue are values so small that entries read them as palette
  // numbers: their ANSI numbers instead, never a near-black blue.
  EXPECT_EQ(TerminalColour(direct, 0), 0);
  EXPECT_EQ(TerminalColour(direct, 1), 4);
  for (int dos = 2; dos < 16; ++dos)
    EXPECT_GE(TerminalColour(direct, static_cast<Colour>(dos)), 256) << dos;
  // Fewer bits: each component scaled to its own.
  const ColourModel narrow = ChooseColourModel(0x10000, Text("5/6/5"));
  EXPECT_EQ(TerminalColour(narrow, 15), 0xFFFF);
  EXPECT_EQ(TerminalColour(narrow, 12), (31 << 11) | (21 << 5) | 10);  // 0xFF5555
}

}  // namespace
}  // namespace toolkit::terminal
