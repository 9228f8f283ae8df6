/*
 * Checks that the arithmetic of a window's frame and its drawing agree. The first test gives
 * LayoutFrame outer rectangles and compares the client area and the rows of caption and menu; the
 * second shows windows on the virtual screen and reads the cells where that arithmetic puts the
 * corners and the client area. Rectangles are row, column, height and width throughout.
 */
#include "toolkit/geometry.h"

#include <gtest/gtest.h>

#include "harness.h"

namespace toolkit {
namespace {

// An outer rectangle and what must come of it; -1 stands for a row the window does not have. With
// a border and a menu, {3, 4, 17, 74} gives a client area from row 3 + 1 + 1 = 5 and column 5, 17
// - 3 = 14 high and 74 - 2 = 72 wide.
struct FrameCase {
  Rect outer;
  BorderStyle border;
  bool menu;
  Rect client;
  int caption_row;
  int menu_row;
};

TEST(LayoutFrame, ClientAreaForEveryBorderStyle) {
  const FrameCase cases[] = {
      {{3, 4, 17, 74}, BorderStyle::SizableSingle, true, {5, 5, 14, 72}, 3, 4},      // frmQuote
      {{3, 15, 17, 42}, BorderStyle::SizableSingle, false, {4, 16, 15, 40}, 3, -1},  // frmNewFile
      {{3, 15, 15, 38}, BorderStyle::FixedDouble, false, {4, 16, 13, 36}, 3, -1},    // frmConvert
      {{0, 0, 10, 20}, BorderStyle::FixedSingle, false, {1, 1, 8, 18}, 0, -1},
      {{0, 0, 10, 20}, BorderStyle::SizableDouble, true, {2, 1, 7, 18}, 0, 1},
      {{2, 3, 10, 20}, BorderStyle::None, false, {2, 3, 10, 20}, -1, -1},
      {{2, 3, 10, 20}, BorderStyle::None, true, {3, 3, 9, 20}, -1, 2},
  };
  for (const FrameCase& c : cases) {
    const FrameLayout layout = LayoutFrame(c.outer, c.border, c.menu);
    EXPECT_EQ(layout.client, c.client) << static_cast<int>(c.border);
    EXPECT_EQ(layout.caption_row, c.caption_row);
    EXPECT_EQ(layout.menu_row, c.menu_row);
  }
}

TEST(FormGeometry, FramesAreDrawnWhereTheLayoutSays) {
  // A window per border style, drawn alone; the frame corners sit on the
  // outer rectangle and the client area starts inside them.
  struct Case {
    BorderStyle border;
    char32_t top_left;
    char32_t bottom_right;
  };
  const Case cases[] = {
      {BorderStyle::FixedSingle, U'\u250C', U'\u2518'},
      {BorderStyle::SizableSingle, U'\u250C', U'\u2518'},
      {BorderStyle::FixedDouble, U'\u2554', U'\u255D'},
      {BorderStyle::SizableDouble, U'\u2554', U'\u255D'},
  };
  for (const Case& c : cases) {
    testing::Harness h;
    FormTable table = testing::Window("frmTest", "T", {2, 3, 6, 20}, c.border);
    table.control_box = false;
    table.controls.push_back(testing::LabelTable("lblCorner", "X", {0, 0, 1, 1}, Align::Left));
    h.Add(table);
    h.app->Load("frmTest").Show();
    EXPECT_EQ(h.screen->CellAt(2, 3).glyph, c.top_left);
    // The last row is 2 + 6 - 1 = 7 and the last column 3 + 20 - 1 = 22.
    EXPECT_EQ(h.screen->CellAt(7, 22).glyph, c.bottom_right);
    EXPECT_EQ(h.screen->CellAt(3, 4).glyph, U'X');  // the client area's first cell
  }
  testing::Harness none;
  FormTable table = testing::Window("frmBare", "Hidden caption", {2, 3, 6, 20}, BorderStyle::None);
  table.controls.push_back(testing::LabelTable("lblCorner", "X", {0, 0, 1, 1}, Align::Left));
  none.Add(table);
  none.app->Load("frmBare").Show();
  EXPECT_EQ(none.screen->CellAt(2, 3).glyph, U'X');
  // Without a border there is no caption row, so the caption appears nowhere and the client area
  // starts at the outer corner.
  EXPECT_FALSE(none.screen->Find("Hidden").has_value());
}

}  // namespace
}  // namespace toolkit
