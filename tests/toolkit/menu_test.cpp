// Menus by keyboard and by mouse.
#include <gtest/gtest.h>

#include "harness.h"

namespace toolkit {
namespace {

using testing::Button;
using testing::Harness;
using testing::Window;

// frmQuote: menu row 4, titles " File " at columns 5-10 and " Help " at
// 11-16; the File menu's items on rows 6, 7 and 8.
struct MenuWindow {
  // The handlers set in the constructor capture this, so a MenuWindow must stay where it was
  // built: a copy's clicks would still be recorded in the original.
  Harness h;
  // Names of the clicked items and button, in click order; tests compare the whole list, so an
  // extra or repeated click fails too.
  std::vector<std::string> chosen;

  MenuWindow() {
    FormTable table = Window("frmQuote", "Quotes", {3, 4, 17, 74}, BorderStyle::SizableSingle);
    // The rectangle is row, column, height, width, counted from inside the frame and below the
    // menu row, which is screen cell (5, 5). The button therefore covers screen rows 16-18 and
    // columns 16-32.
    table.controls = {Button("cmdAnother", "Another One...", {11, 11, 3, 17}, 0)};
    table.menus = {
        {.name = "mnuFile",
         .caption = "&File",
         .items = {{.name = "mnuNewFile", .caption = "&New Quote File"},
                   {.name = "mnuConvert", .caption = "&Convert"},
                   {.name = "mnuExit", .caption = "E&xit"}}},
        {.name = "mnuHelp",
         .caption = "&Help",
         .items = {{.name = "mnuAbout", .caption = "&About"}}},
    };
    h.Add(table, [this](Form& f) {
      for (const char* name : {"mnuNewFile", "mnuConvert", "mnuExit", "mnuAbout"}) {
        // name is captured by value as a pointer to a string literal, so it stays valid after the
        // loop ends.
        f.Menu(name).OnClick = [this, name] { chosen.push_back(name); };
      }
      f.Get<CommandButton>("cmdAnother").OnClick = [this] { chosen.push_back("cmdAnother"); };
    });
    h.app->Load("frmQuote").Show();
  }
  // Judges by the text on the screen: each string occurs in one drop-down and nowhere else in this
  // window. A new caption containing either would make this true with the menus closed.
  bool MenuOpen() const {
    return h.screen->Find("New Quote File").has_value() || h.screen->Find("About").has_value();
  }
};

// No input is queued and the loop is not run, so showing the form must itself have painted the
// bar.
TEST(MenuBar, TitlesInTheMenuRow) {
  MenuWindow w;
  EXPECT_EQ(w.h.screen->Text(4, 5, 12), " File  Help ");
  EXPECT_EQ(w.h.screen->CellAt(4, 6).fg, kAccessKeyColour);  // the F
  EXPECT_FALSE(w.MenuOpen());
}

// One script of keys and the complete list of clicks it must produce.
struct KeyCase {
  const char* name;
  std::vector<KeyEvent> keys;
  std::vector<std::string> chosen;
};

KeyEvent K(Key key) {
  return KeyEvent{.key = key};
}
KeyEvent Alt(char32_t ch) {
  return KeyEvent{.key = Key::Char, .ch = ch, .alt = true};
}
KeyEvent C(char32_t ch) {
  return KeyEvent{.key = Key::Char, .ch = ch};
}

TEST(MenuBar, ByKeyboard) {
  // Each case ends with a choice, which proves where the highlight was. Up from New Quote File
  // wraps to Exit; with two menus, Left from File lands on Help just as Right does. After Esc,
  // Enter reaches the form and presses cmdAnother. The h and F cases show that letter case does
  // not matter.
  const KeyCase cases[] = {
      {"F10 opens the first menu", {K(Key::F10), K(Key::Enter)}, {"mnuNewFile"}},
      {"arrows move", {K(Key::F10), K(Key::Down), K(Key::Enter)}, {"mnuConvert"}},
      {"up wraps", {K(Key::F10), K(Key::Up), K(Key::Enter)}, {"mnuExit"}},
      {"Alt+letter opens", {Alt(U'h'), K(Key::Enter)}, {"mnuAbout"}},
      {"an item's key chooses", {Alt(U'F'), C(U'x')}, {"mnuExit"}},
      {"right moves to the next menu", {K(Key::F10), K(Key::Right), K(Key::Enter)}, {"mnuAbout"}},
      {"left wraps", {K(Key::F10), K(Key::Left), K(Key::Enter)}, {"mnuAbout"}},
      {"Esc closes", {K(Key::F10), K(Key::Escape), K(Key::Enter)}, {"cmdAnother"}},
  };
  for (const KeyCase& c : cases) {
    // A fresh window for each case, so no choice or open menu carries over.
    MenuWindow w;
    for (const KeyEvent& key : c.keys)
      w.h.screen->Push(key);
    w.h.app->RunUntilIdle();
    EXPECT_EQ(w.chosen, c.chosen) << c.name;
    EXPECT_FALSE(w.MenuOpen()) << c.name;
  }
}

TEST(MenuBar, OpenMenuIsDrawnBelowItsTitle) {
  MenuWindow w;
  w.h.screen->Key(Key::F10);
  // The check is queued between F10 and Escape because the menu is open just for that stretch;
  // after the run it would be gone.
  w.h.screen->Then([&] {
    // Item text starts at column 6, one to the right of the title's start, with a blank on each
    // side: 14 letters and spaces make 16 cells.
    EXPECT_EQ(w.h.screen->Text(6, 6, 16), " New Quote File ");
    EXPECT_EQ(w.h.screen->Text(8, 6, 6), " Exit ");
    EXPECT_EQ(w.h.screen->CellAt(6, 7).bg, 0);  // the first item highlighted
    EXPECT_EQ(w.h.screen->CellAt(7, 7).bg, 7);
    EXPECT_FALSE(w.h.screen->Cursor().has_value());
  });
  w.h.screen->Key(Key::Escape);
  w.h.app->RunUntilIdle();
}

TEST(MenuBar, ByMouse) {
  MenuWindow w;
  w.h.screen->Click(4, 12);  // "Help"
  w.h.screen->Then([&] { EXPECT_TRUE(w.h.screen->Find("About").has_value()); });
  w.h.screen->Click(6, 14);  // "About"
  w.h.screen->Click(4, 7);   // "File"
  // Convert's text begins at column 7, after the blank in column 6, so column 9 falls inside the
  // word.
  w.h.screen->Click(7, 9);   // "Convert"
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.chosen, (std::vector<std::string>{"mnuAbout", "mnuConvert"}));
  EXPECT_FALSE(w.MenuOpen());
}

TEST(MenuBar, PressOnTitleDragAndReleaseOnItem) {
  MenuWindow w;
  // Press at (4, 7), release at (8, 9): a single gesture opens the menu and chooses, with no
  // second click.
  w.h.screen->Drag(4, 7, 8, 9);  // from "File" down to "Exit"
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.chosen, (std::vector<std::string>{"mnuExit"}));
}

TEST(MenuBar, AClickOutsideClosesAndDoesNothingElse) {
  MenuWindow w;
  w.h.screen->Key(Key::F10);
  // Row 12, column 15 inside the window is screen cell (17, 20), within the button and well below
  // the items on rows 6-8.
  w.h.screen->Click(5 + 12, 5 + 15);  // on cmdAnother, outside the menu
  // Run before the second click is queued, so the empty list proves that the first click was
  // swallowed.
  w.h.app->RunUntilIdle();
  EXPECT_TRUE(w.chosen.empty());
  EXPECT_FALSE(w.MenuOpen());
  w.h.screen->Click(5 + 12, 5 + 15);  // now the button takes the click
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.chosen, (std::vector<std::string>{"cmdAnother"}));
}

TEST(MenuBar, ClickOnTheOpenTitleClosesIt) {
  MenuWindow w;
  w.h.screen->Click(4, 7);
  // The second click must not close the menu and open it again at once.
  w.h.screen->Click(4, 7);
  w.h.app->RunUntilIdle();
  EXPECT_FALSE(w.MenuOpen());
}

TEST(MenuBar, HighlightInReverseVideoWithoutColours) {
  // A screen of 25 rows and 80 columns; false turns colours off.
  Harness h({25, 80}, false);
  FormTable table = Window("frmQuote", "Quotes", {3, 4, 17, 74});
  table.menus = {
      {.name = "mnuFile", .caption = "&File", .items = {{.name = "mnuExit", .caption = "E&xit"}}}};
  h.Add(table);
  h.app->Load("frmQuote").Show();
  h.screen->Key(Key::F10);
  h.screen->Then([&] {
    EXPECT_TRUE(h.screen->CellAt(6, 7).reverse);
    EXPECT_TRUE(h.screen->CellAt(4, 6).reverse);  // the open title
  });
  h.app->RunUntilIdle();
}

// A monochrome terminal (or NO_COLOR) has no red for access keys and no
// grey for what is disabled: underline and dim take their place.
TEST(MenuBar, WithoutColoursAccessKeysAreUnderlinedAndGreyedEntriesDim) {
  Harness h({25, 80}, false);
  FormTable table = Window("frmQuote", "Quotes", {3, 4, 17, 74});
  table.menus = {
      {.name = "mnuFile", .caption = "&File", .items = {{.name = "mnuExit", .caption = "E&xit"}}}};
  table.controls = {Button("cmdOff", "&Off", {2, 2, 3, 12}, 0)};
  table.controls[0].enabled = false;
  h.Add(table);
  h.app->Load("frmQuote").Show();
  h.app->RunUntilIdle();
  const auto file = h.screen->Find("File");
  // Stops the test here if the text is missing, since the optional is dereferenced next.
  ASSERT_TRUE(file);
  EXPECT_TRUE(h.screen->CellAt(file->first, file->second).underline);
  // The letter after the access key, so the underline covers one letter and not the whole title.
  EXPECT_FALSE(h.screen->CellAt(file->first, file->second + 1).underline);
  // The disabled button is dim and its key is not marked.
  const auto off = h.screen->Find("Off");
  ASSERT_TRUE(off);
  EXPECT_TRUE(h.screen->CellAt(off->first, off->second).dim);
  EXPECT_FALSE(h.screen->CellAt(off->first, off->second).underline);
  // In the window menu of a fixed window, Size is greyed and Move is live.
  h.screen->Alt(U' ');
  h.screen->Then([&] {
    const auto size = h.screen->Find("Size");
    const auto move = h.screen->Find("Move");
    // Inside the lambda a failed ASSERT leaves just the lambda; the rest of the test still runs.
    ASSERT_TRUE(size && move) << h.screen->Dump();
    EXPECT_TRUE(h.screen->CellAt(size->first, size->second + 1).dim);
    EXPECT_FALSE(h.screen->CellAt(size->first, size->second).underline);
    EXPECT_FALSE(h.screen->CellAt(move->first, move->second + 1).dim);
    EXPECT_TRUE(h.screen->CellAt(move->first, move->second).underline);
  });
  h.app->RunUntilIdle();
}

// With colours the same states are told apart by colour alone.
TEST(MenuBar, WithColoursNoCellIsUnderlinedOrDim) {
  Harness h;
  FormTable table = Window("frmQuote", "Quotes", {3, 4, 17, 74});
  table.menus = {
      {.name = "mnuFile", .caption = "&File", .items = {{.name = "mnuExit", .caption = "E&xit"}}}};
  table.controls = {Button("cmdOff", "&Off", {2, 2, 3, 12}, 0)};
  table.controls[0].enabled = false;
  h.Add(table);
  h.app->Load("frmQuote").Show();
  // Opens the window menu so that greyed Size is on screen along with the disabled button and the
  // access keys.
  h.screen->Alt(U' ');
  h.screen->Then([&] {
    // The bounds must match the harness's default screen size.
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        // ASSERT stops at the first bad cell instead of reporting up to 2000 of them.
        ASSERT_FALSE(h.screen->CellAt(r, c).underline || h.screen->CellAt(r, c).dim)
            << r << "," << c;
      }
    }
  });
  h.app->RunUntilIdle();
}

}  // namespace
}  // namespace toolkit
