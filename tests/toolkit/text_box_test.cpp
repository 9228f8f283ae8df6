// Text boxes: wrapping, line feeds, scrolling, editing keys and the mouse.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>

#include "harness.h"

namespace toolkit {
namespace {

using testing::Harness;
using testing::Window;

constexpr int kTop = 1;  // client area of the test window at (1, 1)
constexpr int kLeft = 1;

ControlRow MultiLine(Rect rect, bool vscroll = true) {
  return ControlRow{.kind = ControlKind::TextBox,
                    .name = "Text1",
                    .rect = rect,
                    .multiline = true,
                    .vscroll = vscroll};
}

ControlRow SingleLine(Rect rect) {
  return ControlRow{.kind = ControlKind::TextBox, .name = "txtName", .rect = rect};
}

struct Box {
  Harness h;
  Form* form = nullptr;
  TextBox* box = nullptr;

  explicit Box(ControlRow table) {
    FormTable window = Window("frmText", "Text", {0, 0, 20, 60});
    window.controls = {std::move(table)};
    h.Add(window);
    form = &h.app->Load("frmText");
    form->Show();
    box = &form->Get<TextBox>(form->Controls()[0]->Name());
  }
  // A row of the box's text area (inside the border).
  std::string Row(int r, int cells) const {
    return h.screen->Text(kTop + box->Bounds().top + 1 + r, kLeft + box->Bounds().left + 1, cells);
  }
};

TEST(TextBox, MultiLineWrapsAtItsWidthAndBreaksAtLineFeeds) {
  // 14 wide: 11 text cells inside the border and beside the scroll bar.
  Box b(MultiLine({0, 0, 6, 14}));
  b.box->SetText("The quick brown fox\njumps");
  EXPECT_EQ(b.Row(0, 11), "The quick  ");
  EXPECT_EQ(b.Row(1, 11), "brown fox  ");
  EXPECT_EQ(b.Row(2, 11), "jumps      ");
  EXPECT_EQ(b.h.screen->Text(kTop + 1, kLeft + 12, 1), "\u25B2");
  EXPECT_EQ(b.h.screen->Text(kTop + 4, kLeft + 12, 1), "\u25BC");
}

TEST(TextBox, SingleLineShowsLineFeedAsItsGlyph) {
  Box b(SingleLine({0, 0, 3, 16}));
  b.box->SetText("a\nb");
  EXPECT_EQ(b.Row(0, 3), "a\u25D9b");
}

TEST(TextBox, VerticalScrollBarAndWheelScroll) {
  Box b(MultiLine({0, 0, 5, 12}));  // 3 rows of 9 cells
  b.box->SetText("one\ntwo\nthree\nfour\nfive\nsix");
  EXPECT_EQ(b.Row(0, 5), "one  ");
  const int bar_col = kLeft + 12 - 2;
  b.h.screen->Click(kTop + 3, bar_col);  // the down arrow
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 1);
  EXPECT_EQ(b.Row(0, 5), "two  ");
  b.h.screen->Mouse(MouseAction::WheelDown, kTop + 2, kLeft + 3);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 3);  // as far as the last line allows
  EXPECT_EQ(b.Row(2, 5), "six  ");
  b.h.screen->Click(kTop + 1, bar_col);  // the up arrow
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 2);
}

TEST(TextBox, TheScrollBarThumbIsDraggedAndTheTrackStillPages) {
  Box b(MultiLine({0, 0, 12, 12}));  // 10 rows: arrows and a track of 8
  std::string text;
  for (int n = 1; n <= 30; ++n)
    text += "line " + std::to_string(n) + (n < 30 ? "\n" : "");
  b.box->SetText(text);  // the view's top goes from 0 to 20
  b.h.app->RunUntilIdle();
  const int bar_col = kLeft + 12 - 2;
  const int bar_top = kTop + 1;  // the up arrow
  const std::string thumb = "\u2588";
  ASSERT_EQ(b.h.screen->Text(bar_top + 1, bar_col, 1), thumb);
  // A press on the thumb takes hold of it: no page is turned.
  b.h.screen->Click(bar_top + 1, bar_col);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 0);
  // Dragged to the middle of the track, the view follows; dragged past the
  // end (out of the box), it stops at the last page.
  b.h.screen->Drag(bar_top + 1, bar_col, bar_top + 4, bar_col);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 9);
  EXPECT_EQ(b.h.screen->Text(bar_top + 4, bar_col, 1), thumb);
  EXPECT_EQ(b.Row(0, 7), "line 10");
  b.h.screen->Drag(bar_top + 4, bar_col, bar_top + 15, bar_col + 5);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 20);
  // The track above the thumb still turns a page back.
  b.h.screen->Click(bar_top + 2, bar_col);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 10);
  // A drag that starts on the track moves nothing after its page.
  b.h.screen->Drag(bar_top + 2, bar_col, bar_top + 8, bar_col);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 0);
}

TEST(TextBox, CursorMovesKeepItInView) {
  Box b(MultiLine({0, 0, 5, 12}));
  b.box->SetText("one\ntwo\nthree\nfour\nfive\nsix");
  b.box->SetFocus();
  for (int i = 0; i < 4; ++i)
    b.h.screen->Key(Key::Down);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 2);
  EXPECT_EQ(b.h.screen->Cursor(), std::make_pair(kTop + 1 + 2, kLeft + 1));
  b.h.screen->Key(Key::Home, false, true);  // Ctrl+Home
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->TopLine(), 0);
  EXPECT_EQ(b.box->CursorOffset(), 0u);
}

struct EditCase {
  const char* name;
  const char* start;
  std::size_t cursor;
  std::vector<KeyEvent> keys;
  const char* text;
  std::size_t cursor_after;
};

KeyEvent K(Key key, bool ctrl = false) {
  return KeyEvent{.key = key, .ctrl = ctrl};
}
KeyEvent C(char32_t ch) {
  return KeyEvent{.key = Key::Char, .ch = ch};
}

TEST(TextBox, EditingKeys) {
  const EditCase cases[] = {
      {"type", "", 0, {C(U'h'), C(U'i')}, "hi", 2},
      {"insert in the middle", "ac", 1, {C(U'b')}, "abc", 2},
      {"backspace", "abc", 2, {K(Key::Backspace)}, "ac", 1},
      {"backspace at start", "abc", 0, {K(Key::Backspace)}, "abc", 0},
      {"delete", "abc", 1, {K(Key::Delete)}, "ac", 1},
      {"delete at end", "abc", 3, {K(Key::Delete)}, "abc", 3},
      {"overwrite", "abc", 0, {K(Key::Insert), C(U'x'), C(U'y')}, "xyc", 2},
      {"overwrite past the end appends", "ab", 1, {K(Key::Insert), C(U'x'), C(U'y')}, "axy", 3},
      {"home and end", "abc", 1, {K(Key::End), C(U'!'), K(Key::Home), C(U'>')}, ">abc!", 1},
      {"left and right",
       "abc",
       1,
       {K(Key::Right), K(Key::Right), K(Key::Left), C(U'-')},
       "ab-c",
       3},
      {"a multi-byte character is one step",
       "\xC3\xA9t\xC3\xA9",
       5,
       {K(Key::Left), K(Key::Backspace)},
       "\xC3\xA9\xC3\xA9",
       2},
      // "e" with a combining acute (U+0301, two bytes) is one glyph in one cell.
      {"a letter and its mark are one step",
       "e\xCC\x81x",
       4,
       {K(Key::Left), K(Key::Left), C(U'>'), K(Key::Right), K(Key::Backspace)},
       ">x",
       1},
      {"typed into a code page 437 text", "caf\x82", 4, {C(U'\u00E8')}, "caf\x82\x8A", 5},
      {"enter breaks the line", "ab", 1, {K(Key::Enter)}, "a\nb", 2},
  };
  for (const EditCase& c : cases) {
    Box b(MultiLine({0, 0, 6, 30}));
    b.box->SetText(c.start);
    b.box->SetCursorOffset(c.cursor);
    b.box->SetFocus();
    for (const KeyEvent& key : c.keys)
      b.h.screen->Push(key);
    b.h.app->RunUntilIdle();
    EXPECT_EQ(b.box->Text(), c.text) << c.name;
    EXPECT_EQ(b.box->CursorOffset(), c.cursor_after) << c.name;
  }
}

// The box mends its lines after each edit instead of breaking the whole text
// again; after every key of a long mixed run they must be what breaking the
// whole text would give.
TEST(TextBox, EditsKeepTheLinesAFreshBreakWouldGive) {
  const KeyEvent keys[] = {C(U'a'),           C(U'b'),        C(U' '),      C(U'c'),
                           C(U'\u65E5'),      C(U'\u00E9'),   C(U' '),      K(Key::Enter),
                           K(Key::Backspace), K(Key::Delete), K(Key::Left), K(Key::Right),
                           K(Key::Up),        K(Key::Down),   K(Key::Home), K(Key::End),
                           K(Key::Insert),    C(U'w'),        C(U'x'),      C(U' ')};
  struct Start {
    const char* name;
    ControlRow table;
    const char* text;
  };
  const Start starts[] = {
      {"wrapping", MultiLine({0, 0, 8, 14}), ""},
      {"wrapping, code page 437 text", MultiLine({0, 0, 8, 14}), "caf\x82 au lait"},
      {"scrolling sideways",
       ControlRow{.kind = ControlKind::TextBox,
                  .name = "Text1",
                  .rect = {0, 0, 8, 14},
                  .multiline = true,
                  .hscroll = true},
       "one\ntwo"},
  };
  for (const Start& start : starts) {
    Box b(start.table);
    b.box->SetText(start.text);
    b.box->SetFocus();
    unsigned seed = 12345;
    for (int step = 0; step < 3000; ++step) {
      seed = seed * 1103515245u + 12345u;
      // Mostly typing, so that the text grows long enough to wrap many times.
      const std::size_t pick = (seed >> 16) % 40;
      const KeyEvent key = pick < std::size(keys) ? keys[pick] : C(U'a' + pick % 26);
      b.h.screen->Push(key);
      b.h.app->RunUntilIdle();
      const int width = start.table.hscroll ? INT_MAX / 4 : b.box->TextColumns();
      const std::vector<LineSpan> fresh =
          WrapGlyphs(DecodeText(b.box->Text()), b.box->Text().size(), width, true);
      ASSERT_EQ(b.box->VisualLines(), fresh) << start.name << ", step " << step;
    }
    EXPECT_GT(b.box->VisualLines().size(), 20u) << start.name;
  }
}

TEST(TextBox, UpAndDownKeepTheColumn) {
  Box b(MultiLine({0, 0, 6, 30}));
  b.box->SetText("abcdef\nab\nabcdef");
  b.box->SetCursorOffset(5);
  b.box->SetFocus();
  b.h.screen->Key(Key::Down);
  b.h.screen->Then([&] { EXPECT_EQ(b.box->CursorOffset(), 9u); });  // end of "ab"
  b.h.screen->Key(Key::Down);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->CursorOffset(), 15u);  // column 5 again
}

TEST(TextBox, SingleLineScrollsHorizontally) {
  Box b(SingleLine({0, 0, 3, 8}));  // 6 text cells
  b.box->SetFocus();
  b.h.screen->Type("abcdefghij");
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->Text(), "abcdefghij");
  EXPECT_EQ(b.Row(0, 6), "fghij ");
  EXPECT_EQ(b.h.screen->Cursor(), std::make_pair(kTop + 1, kLeft + 1 + 5));
  b.h.screen->Key(Key::Home);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.Row(0, 6), "abcdef");
  // Up and Down do nothing in a single-line box.
  b.h.screen->Key(Key::Down);
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->CursorOffset(), 0u);
}

// A single-line box shows its text on its middle row; the cursor and a click
// go to that row too.
TEST(TextBox, SingleLineCursorAndClicksFollowTheRowItsTextIsOn) {
  struct Case {
    const char* name;
    int border;
    int height;
    int text_row;  // relative to the box
  };
  const Case cases[] = {
      {"no border, three rows", 0, 3, 1},
      {"a border, five rows", 1, 5, 2},
      {"a border, three rows", 1, 3, 1},
  };
  for (const Case& c : cases) {
    ControlRow row = SingleLine({0, 0, c.height, 12});
    row.border = c.border;
    Box b(row);
    b.box->SetText("abcdef");
    b.h.app->RunUntilIdle();
    const int screen_row = kTop + c.text_row;
    const int first_col = kLeft + c.border;
    EXPECT_EQ(b.h.screen->Text(screen_row, first_col, 6), "abcdef") << c.name;
    b.h.screen->Click(screen_row, first_col + 2);
    b.h.app->RunUntilIdle();
    EXPECT_TRUE(b.box->HasFocus()) << c.name;
    EXPECT_EQ(b.box->CursorOffset(), 2u) << c.name;
    EXPECT_EQ(b.h.screen->Cursor(), std::make_pair(screen_row, first_col + 2)) << c.name;
  }
}

TEST(TextBox, AClickPlacesTheCursor) {
  Box b(MultiLine({0, 0, 6, 30}));
  b.box->SetText("first line\nsecond");
  b.h.screen->Click(kTop + 2, kLeft + 1 + 3);  // second row, fourth cell
  b.h.app->RunUntilIdle();
  EXPECT_TRUE(b.box->HasFocus());
  EXPECT_EQ(b.box->CursorOffset(), 11u + 3u);
  b.h.screen->Click(kTop + 1, kLeft + 1 + 25);  // past the end of the first line
  b.h.app->RunUntilIdle();
  EXPECT_EQ(b.box->CursorOffset(), 10u);
  EXPECT_EQ(b.h.screen->Cursor(), std::make_pair(kTop + 1, kLeft + 1 + 10));
}

TEST(TextBox, CursorShowsOnlyInTheFocusedTextBox) {
  Harness h;
  FormTable window = Window("frmText", "Text", {0, 0, 20, 60});
  window.controls = {SingleLine({0, 0, 3, 16}), testing::Button("cmdOK", "OK", {4, 0, 3, 10}, 1)};
  window.controls[0].tab_index = 0;
  h.Add(window);
  h.app->Load("frmText").Show();
  EXPECT_TRUE(h.screen->Cursor().has_value());
  h.screen->Key(Key::Tab);
  h.app->RunUntilIdle();
  EXPECT_FALSE(h.screen->Cursor().has_value());
}

}  // namespace
}  // namespace toolkit
