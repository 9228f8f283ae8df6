// The window menu and window keys: move, size, minimize, maximize,
// restore, close, next window, by keyboard and by mouse.
#include <gtest/gtest.h>

#include "harness.h"

namespace toolkit {
namespace {

using testing::Button;
using testing::Harness;
using testing::Window;

// Rects read top, left, height, width: this window starts at row 3, column 4 and is 17 rows by 74
// columns. The tests work out their mouse positions from these numbers.
FormTable Sizable() {  // like frmQuote: sizable, no minimize or maximize button
  FormTable table = Window("frmQuote", "Quotes", {3, 4, 17, 74}, BorderStyle::SizableSingle);
  table.controls = {Button("cmdEnough", "That's Enough", {11, 40, 3, 17}, 0)};
  return table;
}

// The two button flags also decide whether the minimize and maximize keys work, so tests of those
// states need this window and not Sizable.
FormTable MinMax() {  // like frmNewFile
  FormTable table =
      Window("frmNewFile", "Choose Quote File", {3, 15, 17, 42}, BorderStyle::SizableSingle);
  table.min_button = true;
  table.max_button = true;
  return table;
}

FormTable Fixed() {  // like frmConvert
  return Window("frmConvert", "Convert to Binary", {3, 15, 15, 38}, BorderStyle::FixedDouble);
}

KeyEvent Ctrl(Key key) {
  return KeyEvent{.key = key, .ctrl = true};
}
KeyEvent K(Key key) {
  return KeyEvent{.key = key};
}

TEST(WindowMenu, EntriesThatDoNotApplyAreDisabled) {
  Harness h;
  h.Add(Sizable());
  h.app->Load("frmQuote").Show();
  h.screen->Push(KeyEvent{.key = Key::Char, .ch = U' ', .alt = true});
  // The check is queued between the keys, so it runs while the menu is open, before Escape closes
  // it.
  h.screen->Then([&] {
    // The menu opens under the control box, at (4, 4); entries from row 5.
    const char* expected[] = {"Restore",  "Move",  "Size",       "Minimize",
                              "Maximize", "Close", "Next Window"};
    // Restore is off because the window is in its normal state, Minimize and Maximize because it
    // has no such buttons, and Next Window because no other window is open.
    const bool enabled[] = {false, true, true, false, false, true, false};
    for (int i = 0; i < 7; ++i) {
      const auto at = h.screen->Find(expected[i]);
      // A failed ASSERT leaves only this lambda. The queued Escape is still handled afterwards.
      ASSERT_TRUE(at.has_value()) << expected[i] << "\n" << h.screen->Dump();
      EXPECT_EQ(at->first, 5 + i);
      // Compared both ways: an enabled entry drawn in the disabled colour fails as well as a
      // disabled one that is not.
      EXPECT_EQ(h.screen->CellAt(at->first, at->second + 1).fg == kDisabledColour, !enabled[i])
          << expected[i];
    }
    EXPECT_TRUE(h.screen->Find("Ctrl+F4").has_value());
  });
  h.screen->Key(Key::Escape);
  h.app->RunUntilIdle();
}

// The keys are pushed in order to a freshly shown window, and after is the bounds it must end
// with.
struct MoveCase {
  const char* name;
  FormTable table;
  std::vector<KeyEvent> keys;
  Rect after;
};

TEST(WindowMenu, MoveAndSizeByKeyboard) {
  // Ctrl+F7 starts a move and Ctrl+F8 a sizing; each arrow counts one cell, Enter keeps the result
  // and Esc brings the old bounds back. In "move", three Rights and two Downs take {3, 4} to {5,
  // 7}. Sizing moves the lower-right corner, so two Lefts make 74 columns 72 and one Down makes 17
  // rows 18. In the last case 16 Ups would leave one row, but the height stops at 3.
  const MoveCase cases[] = {
      {"move",
       Sizable(),
       {Ctrl(Key::F7), K(Key::Right), K(Key::Right), K(Key::Right), K(Key::Down), K(Key::Down),
        K(Key::Enter)},
       {5, 7, 17, 74}},
      {"move then Esc goes back",
       Sizable(),
       {Ctrl(Key::F7), K(Key::Left), K(Key::Up), K(Key::Escape)},
       {3, 4, 17, 74}},
      {"size",
       Sizable(),
       {Ctrl(Key::F8), K(Key::Left), K(Key::Left), K(Key::Down), K(Key::Enter)},
       {3, 4, 18, 72}},
      {"a fixed window does not size",
       Fixed(),
       {Ctrl(Key::F8), K(Key::Left), K(Key::Enter)},
       {3, 15, 15, 38}},
      {"a fixed window moves",
       Fixed(),
       {Ctrl(Key::F7), K(Key::Up), K(Key::Enter)},
       {2, 15, 15, 38}},
      {"move from the menu",
       Sizable(),
       {KeyEvent{.key = Key::Char, .ch = U' ', .alt = true}, KeyEvent{.key = Key::Char, .ch = U'm'},
        K(Key::Left), K(Key::Enter)},
       {3, 3, 17, 74}},
      {"not smaller than the frame",
       Sizable(),
       {Ctrl(Key::F8), K(Key::Up), K(Key::Up), K(Key::Up), K(Key::Up), K(Key::Up), K(Key::Up),
        K(Key::Up), K(Key::Up), K(Key::Up), K(Key::Up), K(Key::Up), K(Key::Up), K(Key::Up),
        K(Key::Up), K(Key::Up), K(Key::Up), K(Key::Enter)},
       {3, 4, 3, 74}},
  };
  for (const MoveCase& c : cases) {
    // A new harness for each case, so that neither a window nor a half-finished move is carried
    // into the next one.
    Harness h;
    h.Add(c.table);
    Form& form = h.app->Load(c.table.name);
    form.Show();
    for (const KeyEvent& key : c.keys)
      h.screen->Push(key);
    h.app->RunUntilIdle();
    EXPECT_EQ(form.Bounds(), c.after) << c.name;
  }
}

TEST(WindowMenu, MoveAndSizeByMouse) {
  Harness h;
  h.Add(Sizable());
  Form& form = h.app->Load("frmQuote");
  form.Show();
  // The window moves by as much as the pointer does, wherever the title bar is gripped: three rows
  // down and four columns left take {3, 4} to {6, 0}.
  h.screen->Drag(3, 30, 6, 26);  // the title bar
  h.app->RunUntilIdle();
  EXPECT_EQ(form.Bounds(), (Rect{6, 0, 17, 74}));
  EXPECT_EQ(h.screen->CellAt(6, 0).glyph, U'\u250C');
  // The corner is at row 6 + 16 = 22, column 73. It ends under the pointer at (20, 60), which
  // makes the height 20 - 6 + 1 = 15 and the width 61.
  h.screen->Drag(6 + 16, 73, 20, 60);  // the lower-right corner
  h.app->RunUntilIdle();
  EXPECT_EQ(form.Bounds(), (Rect{6, 0, 15, 61}));
  EXPECT_EQ(h.screen->CellAt(20, 60).glyph, U'\u2518');
}

TEST(WindowMenu, AFixedWindowsCornerDoesNotSize) {
  Harness h;
  h.Add(Fixed());
  Form& form = h.app->Load("frmConvert");
  form.Show();
  // The press is exactly on the lower-right corner, row 17 and column 52, the spot that would size
  // a sizable window.
  h.screen->Drag(3 + 14, 15 + 37, 20, 60);
  h.app->RunUntilIdle();
  EXPECT_EQ(form.Bounds(), (Rect{3, 15, 15, 38}));
}

// Each Then looks at the state between two inputs, so the order of the queue matters: every step
// starts from the state the one before it left.
TEST(WindowMenu, MinimizeMaximizeRestore) {
  Harness h;
  h.Add(MinMax());
  Form& form = h.app->Load("frmNewFile");
  form.Show();
  h.screen->Push(Ctrl(Key::F10));
  h.screen->Then([&] {
    EXPECT_EQ(form.State(), WindowState::Maximized);
    EXPECT_EQ(form.Bounds(), (Rect{0, 0, 25, 80}));
    EXPECT_EQ(h.screen->CellAt(24, 79).glyph, U'\u2518');
  });
  h.screen->Push(Ctrl(Key::F5));
  // Restoring brings back the bounds from before the window was maximized, not only the state.
  h.screen->Then([&] { EXPECT_EQ(form.Bounds(), (Rect{3, 15, 17, 42})); });
  h.screen->Push(Ctrl(Key::F9));
  h.screen->Then([&] {
    EXPECT_EQ(form.State(), WindowState::Minimized);
    // The icon carries the caption on the bottom row, and the frame is gone: no upper-left corner
    // is left on the screen.
    EXPECT_NE(h.screen->Row(24).find("Choose"), std::string::npos);
    EXPECT_FALSE(h.screen->Find("\u250C").has_value());
  });
  h.screen->Push(K(Key::Enter));  // Enter on an icon restores it
  h.screen->Then([&] { EXPECT_EQ(form.State(), WindowState::Normal); });
  // The button is two cells left of the window's right edge: the edge is at 15 + 42 - 1 = 56 and
  // the button at 54. Maximized, the edge is at 79, so the same button is at 77. Minimize is three
  // cells further left.
  h.screen->Click(3, 15 + 42 - 3);  // the maximize button
  h.screen->Then([&] { EXPECT_EQ(form.State(), WindowState::Maximized); });
  h.screen->Click(0, 80 - 3);  // now the restore button
  h.screen->Then([&] { EXPECT_EQ(form.State(), WindowState::Normal); });
  h.screen->Click(3, 15 + 42 - 6);  // minimize
  h.screen->DoubleClick(24, 3);     // a double click on the icon restores
  h.app->RunUntilIdle();
  EXPECT_EQ(form.State(), WindowState::Normal);
}

TEST(WindowMenu, MinimizeAndMaximizeDoNothingWithoutTheirButtons) {
  Harness h;
  h.Add(Sizable());
  Form& form = h.app->Load("frmQuote");
  form.Show();
  // Sizable has neither button, so both keys must leave the state and the bounds as they were.
  h.screen->Push(Ctrl(Key::F9));
  h.screen->Push(Ctrl(Key::F10));
  h.app->RunUntilIdle();
  EXPECT_EQ(form.State(), WindowState::Normal);
  EXPECT_EQ(form.Bounds(), (Rect{3, 4, 17, 74}));
}

TEST(WindowMenu, CloseUnloadsOrCallsTheWindowsHook) {
  {
    Harness h;
    h.Add(Fixed());
    h.app->Load("frmConvert").Show();
    h.screen->Push(Ctrl(Key::F4));
    // RunUntilIdle returns false here because closing the only window leaves the application with
    // none.
    EXPECT_FALSE(h.app->RunUntilIdle());
    EXPECT_FALSE(h.app->IsLoaded("frmConvert"));
  }
  {
    Harness h;
    int hooked = 0;
    // With OnClose set, Close calls the hook instead of unloading, so the form is still loaded at
    // the end and it is up to the hook to unload it.
    h.Add(Sizable(), [&](Form& f) { f.OnClose = [&] { ++hooked; }; });
    h.app->Load("frmQuote").Show();
    h.screen->Click(3, 6);  // the control box opens the menu
    h.screen->Then([&] { EXPECT_TRUE(h.screen->Find("Next Window").has_value()); });
    // The menu's entries start at row 5, just as when it is opened by Alt+Space, so the sixth is
    // at row 10.
    h.screen->Click(10, 7);  // "Close", the sixth entry
    h.app->RunUntilIdle();
    EXPECT_EQ(hooked, 1);
    EXPECT_TRUE(h.app->IsLoaded("frmQuote"));
  }
}

TEST(WindowMenu, NoControlBoxNoWindowMenuNoWindowKeys) {
  Harness h;
  FormTable table = Fixed();
  table.name = "frmAbout";
  table.caption = "About";
  table.control_box = false;
  h.Add(table);
  h.app->Load("frmAbout").Show();
  h.screen->Push(KeyEvent{.key = Key::Char, .ch = U' ', .alt = true});
  h.screen->Then([&] { EXPECT_FALSE(h.screen->Find("Restore").has_value()); });
  h.screen->Push(Ctrl(Key::F4));
  h.app->RunUntilIdle();
  EXPECT_TRUE(h.app->IsLoaded("frmAbout"));
  // The window's left edge is column 15, so these are the first three cells after the corner, and
  // they show plain double border.
  EXPECT_EQ(h.screen->Text(3, 16, 3), "\u2550\u2550\u2550");  // no control box drawn
}

// The window shown last is the active one. With two windows, each Ctrl+F6 swaps them, so the
// second press comes back to the first window.
TEST(WindowMenu, NextWindowBringsTheBackWindowForward) {
  Harness h;
  h.Add(Sizable());
  h.Add(MinMax());
  h.app->Load("frmQuote").Show();
  h.app->Load("frmNewFile").Show();
  EXPECT_EQ(h.app->ActiveWindow()->Name(), "frmNewFile");
  h.screen->Push(Ctrl(Key::F6));
  h.screen->Then([&] { EXPECT_EQ(h.app->ActiveWindow()->Name(), "frmQuote"); });
  h.screen->Push(Ctrl(Key::F6));
  h.app->RunUntilIdle();
  EXPECT_EQ(h.app->ActiveWindow()->Name(), "frmNewFile");
  // A click on the window behind brings it forward too.
  h.screen->Click(18, 70);
  h.app->RunUntilIdle();
  // Row 18, column 70 belongs to frmQuote alone: it reaches column 77, while frmNewFile in front
  // of it ends at column 56.
  EXPECT_EQ(h.app->ActiveWindow()->Name(), "frmQuote");
}

}  // namespace
}  // namespace toolkit
