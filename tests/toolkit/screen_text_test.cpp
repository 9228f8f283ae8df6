// Text on the screen: UTF-8 and code page 437, wide characters, control
// bytes.
#include <gtest/gtest.h>

#include "harness.h"
#include "toolkit/canvas.h"

namespace toolkit {
namespace {

using testing::Harness;
using testing::LabelTable;
using testing::Window;

struct TextCase {
  const char* name;
  std::string caption;
  std::string shown;  // as UTF-8, continuation cells left out
};

TEST(ScreenText, BytesAreDrawnAsUtf8OrThroughCodePage437) {
  const TextCase cases[] = {
      {"ascii", "Velmora", "Velmora"},
      {"utf-8",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\u00FC\u00DFe"},
      {"code page 437",
       "caf\x82 na\xA4"
       "a",
       "caf\u00E9 na\u00F1a"},
      {"box drawing bytes", "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {"control bytes",
       std::string("a\x01"
                   "b\x1B"
                   "c\x7F",
                   6),
       "a\u263Ab\u2190c\u2302"},
      {"tab and nul", std::string("x\ty\0z", 5), "x\u25CBy z"},
      {"a UTF-8 C1 control",
       "a\xC2\x85"
       "b",
       "a\u00E0b"},
      {"wide", "\xE6\x97\xA5\xE6\x9C\xAC", "\u65E5\u672C"},
  };
  for (const TextCase& c : cases) {
    Harness h;
    FormTable table = Window("frmText", "", {0, 0, 5, 40});
    table.controls = {LabelTable("lblText", c.caption, {0, 0, 1, 30}, Align::Left)};
    h.Add(table);
    h.app->Load("frmText").Show();
    const std::string row = h.screen->Text(1, 1, 30);
    EXPECT_EQ(row.substr(0, c.shown.size()), c.shown) << c.name;
    // No control code point in any cell of the screen.
    for (int r = 0; r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        const char32_t g = h.screen->CellAt(r, col).glyph;
        ASSERT_FALSE(g < 32 || g == 127 || (g >= 128 && g < 160))
            << c.name << " " << r << "," << col;
      }
    }
  }
}

TEST(ScreenText, WideCharactersTakeTwoCells) {
  Harness h;
  FormTable table = Window("frmText", "", {0, 0, 5, 40});
  table.controls = {LabelTable("lblWide",
                               "a\xE6\x97\xA5"
                               "b",
                               {0, 0, 1, 10}, Align::Left),
                    LabelTable("lblCut", "ab\xE6\x97\xA5", {1, 0, 1, 3}, Align::Left)};
  h.Add(table);
  h.app->Load("frmText").Show();
  EXPECT_EQ(h.screen->CellAt(1, 1).glyph, U'a');
  EXPECT_EQ(h.screen->CellAt(1, 2).glyph, U'\u65E5');
  EXPECT_TRUE(h.screen->CellAt(1, 3).continuation);
  EXPECT_EQ(h.screen->CellAt(1, 4).glyph, U'b');
  // A wide character that does not fit the last cell leaves a blank.
  EXPECT_EQ(h.screen->Text(2, 1, 3), "ab ");
  EXPECT_FALSE(h.screen->CellAt(2, 3).continuation);
}

TEST(Canvas, OverwritingHalfAWideGlyphLeavesNoHalfBehind) {
  CellBuffer buffer(Size{1, 6});
  Canvas canvas(buffer);
  canvas.Text(0, 0, "\xE6\x97\xA5\xE6\x9C\xAC", Style{});  // two wide glyphs, cells 0-3
  canvas.Put(0, 1, U'x', Style{});                         // the right half of the first
  canvas.Put(0, 2, U'y', Style{});                         // the left half of the second
  EXPECT_EQ(buffer.at(0, 0).glyph, U' ');
  EXPECT_EQ(buffer.at(0, 1).glyph, U'x');
  EXPECT_EQ(buffer.at(0, 2).glyph, U'y');
  EXPECT_EQ(buffer.at(0, 3).glyph, U' ');
  EXPECT_FALSE(buffer.at(0, 3).continuation);
}

TEST(Canvas, AFillOverWideGlyphsLeavesWhatPuttingItsCellsOneByOneLeaves) {
  // Rows of wide glyphs at odd and even columns, filled over at every
  // start and width: the fill's quick run must mend the halves it cuts as
  // drawing cell by cell does.
  auto scene = [](CellBuffer& buffer) {
    Canvas canvas(buffer);
    canvas.Text(0, 0, "\xe8\xaa\x9e\xe8\xaa\x9e\xe8\xaa\x9e\xe8\xaa\x9e\xe8\xaa\x9e", Style{});
    canvas.Text(1, 1, "\xe8\xaa\x9e\xe8\xaa\x9e\xe8\xaa\x9e\xe8\xaa\x9e", Style{});
    canvas.Text(2, 0, "a\xe8\xaa\x9e b\xe8\xaa\x9e", Style{});
  };
  const Style style{1, 3};
  for (const char32_t glyph : {U' ', U'\u2591'}) {
    for (int left = 0; left < 11; ++left) {
      for (int width = 1; left + width <= 12; ++width) {
        CellBuffer filled(Size{3, 12});
        CellBuffer put(Size{3, 12});
        scene(filled);
        scene(put);
        Canvas(filled).Fill(Rect{0, left, 3, width}, style, glyph);
        Canvas by_cell(put);
        for (int row = 0; row < 3; ++row) {
          for (int col = left; col < left + width; ++col)
            by_cell.Put(row, col, glyph, style);
        }
        EXPECT_EQ(filled, put) << "left " << left << ", width " << width;
      }
    }
  }
}

TEST(Canvas, ClipsToItsRectangle) {
  CellBuffer buffer(Size{3, 10});
  Canvas inner = Canvas(buffer).Sub(Rect{1, 2, 1, 4});
  inner.Text(0, -1, "abcdefgh", Style{});
  EXPECT_EQ(buffer.at(1, 1).glyph, U' ');
  EXPECT_EQ(buffer.at(1, 2).glyph, U'b');
  EXPECT_EQ(buffer.at(1, 5).glyph, U'e');
  EXPECT_EQ(buffer.at(1, 6).glyph, U' ');
  EXPECT_EQ(buffer.at(0, 2).glyph, U' ');
}

TEST(Canvas, AFillStaysInsideItsClipAndShowsControlBytesAsGlyphs) {
  CellBuffer buffer(Size{3, 10});
  Canvas inner = Canvas(buffer).Sub(Rect{1, 2, 1, 4});
  inner.Fill(Rect{-1, -1, 3, 10}, Style{}, U'\x01');
  for (int col = 0; col < 10; ++col) {
    const bool inside = col >= 2 && col < 6;
    EXPECT_EQ(buffer.at(1, col).glyph, inside ? U'\u263A' : U' ') << col;
    EXPECT_EQ(buffer.at(0, col).glyph, U' ') << col;
    EXPECT_EQ(buffer.at(2, col).glyph, U' ') << col;
  }
}

TEST(ScreenText, WindowsOverlapInZOrderAndClipAtTheScreenEdge) {
  Harness h({10, 30});
  h.Add(Window("frmBack", "Back", {1, 1, 6, 20}));
  h.Add(Window("frmFront", "Front", {3, 10, 6, 40}));
  h.app->Load("frmBack").Show();
  h.app->Load("frmFront").Show();
  EXPECT_EQ(h.screen->CellAt(3, 10).glyph, U'\u250C');  // the front window's corner
  EXPECT_EQ(h.screen->CellAt(6, 1).glyph, U'\u2514');   // the back window's, uncovered
  EXPECT_EQ(h.screen->CellAt(8, 29).glyph, U'\u2500');  // its bottom frame, cut at the edge
  EXPECT_EQ(h.screen->Frame().size(), (Size{10, 30}));
  h.app->Activate(h.app->Load("frmBack"));
  h.app->PaintNow();
  EXPECT_EQ(h.screen->CellAt(3, 20).glyph, U'\u2502');  // the back window's right frame
}

// Scripts as the terminals show them: each glyph with the marks written
// after it in one cell, wide glyphs in two, invisible format controls in
// none; the '|' after the text lands where the terminal puts it.
struct ScriptCase {
  const char* name;
  std::string text;   // followed by '|' on the screen
  std::string shown;  // the cells as text, continuation cells left out
  int cells;          // cells before the '|'
};

TEST(ScreenText, ScriptsTakeTheCellsTheTerminalGivesThem) {
  const ScriptCase cases[] = {
      {"latin with a combining accent", "Cafe\u0301", "Cafe\u0301", 4},
      {"latin precomposed", "Caf\u00E9", "Caf\u00E9", 4},
      {"cjk", "\u65E5\u672C\u8A9E", "\u65E5\u672C\u8A9E", 6},
      {"hangul", "\uD55C\uAE00", "\uD55C\uAE00", 4},
      {"devanagari", "\u0928\u092E\u0938\u094D\u0924\u0947", "\u0928\u092E\u0938\u094D\u0924\u0947",
       4},
      {"thai", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", 4},
      {"wide emoji", "Rain \u2614X", "Rain \u2614X", 8},
      {"emoji with a variation selector", "\u2764\uFE0F", "\u2764\uFE0F", 1},
      {"text presentation selector", "\u263A\uFE0E", "\u263A\uFE0E", 1},
      {"zero-width joiner", "\U0001F468\u200D\U0001F469", "\U0001F468\U0001F469", 4},
      {"a flag of two regional indicators", "\U0001F1EB\U0001F1F7", "\U0001F1EB\U0001F1F7", 2},
      {"a skin tone modifier", "\U0001F44D\U0001F3FB", "\U0001F44D\U0001F3FB", 4},
      {"direction mark and zero-width space", "a\u200Fb\u200Bc", "abc", 3},
      {"a mark with nothing before it", "\u0301x", "x", 1},
  };
  for (const ScriptCase& c : cases) {
    Harness h;
    FormTable table = Window("frmText", "", {0, 0, 5, 40});
    table.controls = {LabelTable("lblText", c.text + "|", {0, 0, 1, 30}, Align::Left)};
    h.Add(table);
    h.app->Load("frmText").Show();
    EXPECT_EQ(h.screen->Text(1, 1, c.cells), c.shown) << c.name;
    EXPECT_EQ(h.screen->CellAt(1, 1 + c.cells).glyph, U'|') << c.name;
    EXPECT_EQ(h.screen->CellAt(1, 2 + c.cells).glyph, U' ') << c.name;
  }
}

TEST(ScreenText, MarksBeyondWhatACellHoldsAreLeftOut) {
  Harness h;
  FormTable table = Window("frmText", "", {0, 0, 5, 40});
  table.controls = {
      LabelTable("lblText", "a\u0300\u0301\u0302\u0303\u0304\u0305b", {0, 0, 1, 30}, Align::Left)};
  h.Add(table);
  h.app->Load("frmText").Show();
  const Cell& a = h.screen->CellAt(1, 1);
  EXPECT_EQ(a.glyph, U'a');
  EXPECT_EQ(a.marks, (std::array<char32_t, kMaxMarks>{U'\u0300', U'\u0301', U'\u0302', U'\u0303'}));
  EXPECT_EQ(h.screen->CellAt(1, 2).glyph, U'b');
}

}  // namespace
}  // namespace toolkit
