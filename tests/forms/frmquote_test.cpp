// The main window: its layout at load, DisplayQuote's cases, Tab order, and
// the ways the program ends.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "quotes/converter.h"
#include "windows_fixture.h"

namespace forms_test {
namespace {

using namespace cells;

constexpr const char* kNoQuoteFile =
    "No Quote File! Choose 'File' then 'New Quote File' to continue.";

// Screen cells of the two buttons' middles: client (11, 11) and (11, 40),
// 3 x 17 each.
constexpr int kButtonRow = kQuoteClientTop + 11 + 1;
constexpr int kAnotherCol = kQuoteClientLeft + 11 + 8;
constexpr int kEnoughCol = kQuoteClientLeft + 40 + 8;

class MainWindowTest : public WindowsTest {};

TEST_F(MainWindowTest, LayoutAtLoad) {
  WriteCollection("ONE.DAT", "Sayings of Old", {"The only quotation."});
  WritePointerFile("ONE.DAT");
  Start();

  // The sizable single-line frame, 17 x 74 from (3, 4).
  EXPECT_EQ(Glyph(kQuoteTop, kQuoteLeft), U'┌') << Dump();
  EXPECT_EQ(Glyph(kQuoteTop, kQuoteRight), U'┐');
  EXPECT_EQ(Glyph(kQuoteBottom, kQuoteLeft), U'└');
  EXPECT_EQ(Glyph(kQuoteBottom, kQuoteRight), U'┘');
  // The title in the caption row, inside the frame.
  const int title = ColumnOf(kQuoteTop, "Sayings of Old");
  EXPECT_GT(title, kQuoteLeft);
  EXPECT_LT(title + 14, kQuoteRight);
  // The menu bar below it: File, then Help.
  const int file = ColumnOf(kQuoteTop + 1, "File");
  const int help = ColumnOf(kQuoteTop + 1, "Help");
  EXPECT_GT(file, kQuoteLeft);
  EXPECT_GT(help, file);
  // Text1: client (1, 1), 10 x 69, a single-line border; the quotation
  // inside it.
  EXPECT_EQ(Glyph(kQuoteClientTop + 1, kQuoteClientLeft + 1), U'┌');
  EXPECT_EQ(Glyph(kQuoteClientTop + 10, kQuoteClientLeft + 69), U'┘');
  EXPECT_EQ(At(kQuoteClientTop + 2, kQuoteClientLeft + 2, 19), "The only quotation.");
  // The buttons' captions within their cells (client columns 11..27 and
  // 40..56, middle row 12).
  const int another = ColumnOf(kButtonRow, "Another One...");
  EXPECT_GE(another, kQuoteClientLeft + 11);
  EXPECT_LE(another + 14, kQuoteClientLeft + 11 + 17);
  const int enough = ColumnOf(kButtonRow, "That's Enough");
  EXPECT_GE(enough, kQuoteClientLeft + 40);
  EXPECT_LE(enough + 13, kQuoteClientLeft + 40 + 17);
  // Black on light grey.
  const toolkit::Cell& inside = Screen().CellAt(kQuoteClientTop, kQuoteClientLeft + 30);
  EXPECT_EQ(inside.bg, 7);
  EXPECT_EQ(inside.fg, 0);
}

// What DisplayQuote shows at load for the files of the program directory.
struct LoadCase {
  const char* what;
  std::function<void(WindowsTest&)> prepare;
  std::string text;
  std::string caption;
};

class DisplayQuoteAtLoad : public WindowsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(DisplayQuoteAtLoad, ShowsTextAndCaption) {
  GetParam().prepare(*this);
  Start();
  EXPECT_EQ(Text1(), GetParam().text);
  EXPECT_EQ(MainCaption(), GetParam().caption);
  // What Text1 holds is what the box shows (first line, inside its border).
  const std::string first_line = GetParam().text.substr(0, 66);
  EXPECT_EQ(At(kQuoteClientTop + 2, kQuoteClientLeft + 2, static_cast<int>(first_line.size())),
            first_line)
      << Dump();
}

const LoadCase kLoadCases[] = {
    {"no pointer file, though DEFAULT.DAT exists",
     [](WindowsTest& d) { d.WriteCollection("DEFAULT.DAT", "Default", {"Unused"}); }, kNoQuoteFile,
     ""},
    {"a text collection",
     [](WindowsTest& d) {
       d.WriteCollection("ONE.DAT", "Sayings of Old", {"Only this."});
       d.WritePointerFile("ONE.DAT");
     },
     "Only this.", "Sayings of Old"},
    {"a name in small letters",
     [](WindowsTest& d) {
       d.WriteCollection("lower.dat", "Lower", {"From the small name."});
       d.WritePointerFile("lower.dat");
     },
     "From the small name.", "Lower"},
    {"a missing collection falls back to DEFAULT.DAT",
     [](WindowsTest& d) {
       d.WriteCollection("DEFAULT.DAT", "The Default", {"Fallback."});
       d.WritePointerFile("GONE.DAT");
     },
     "Fallback.", "The Default"},
    {"a binary collection",
     [](WindowsTest& d) {
       d.WriteCollection("SRC.DAT", "Scrambled", {"Read back."});
       quotes::ConvertToBinary(d.Dir() + "SRC.DAT", d.Dir() + "SRC.BIN");
       d.WritePointerFile("SRC.BIN");
     },
     "Read back.", "Scrambled"},
    {"a file of neither kind",
     [](WindowsTest& d) {
       d.WriteFile("NOTES.TXT", "Not a collection\r\nAt all\r\n");
       d.WritePointerFile("NOTES.TXT");
     },
     "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisplayQuoteAtLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(MainWindowTest, ALongQuotationWrapsAndScrollsWithTheScrollBar) {
  std::string quotation;
  for (int i = 0; i < 120; ++i)
    quotation += (i ? " w" : "w") + std::to_string(1000 + i);
  WriteCollection("LONG.DAT", "Long", {quotation});
  WritePointerFile("LONG.DAT");
  Start();
  // Text1's text area: rows 7..14, columns 7..72; its scroll bar in column 73.
  const int first_row = kQuoteClientTop + 2, text_left = kQuoteClientLeft + 2;
  std::vector<std::string> rows;
  for (int row = first_row; row < first_row + 8; ++row)
    rows.push_back(At(row, text_left, 66));
  // Wrapped between words: the rows hold whole words, in order, and more
  // than one row's worth.
  std::vector<std::string> words;
  for (const auto& row : rows) {
    std::istringstream in(row);
    for (std::string word; in >> word;)
      words.push_back(word);
  }
  ASSERT_GT(words.size(), 10u) << Dump();
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i], "w" + std::to_string(1000 + i)) << Dump();
  }
  EXPECT_EQ(ColumnOf(first_row + 7, "w1119"), -1);  // the end lies below the box
  // The scroll bar's lower arrow brings the next line up.
  Screen().Click(first_row + 7, kQuoteClientLeft + 68);
  Run();
  EXPECT_EQ(At(first_row, text_left, 66), rows[1]) << Dump();
}

TEST_F(MainWindowTest, PageKeysAndCtrlArrowsScrollText1WhateverHasTheFocus) {
  std::string quotation;
  for (int i = 0; i < 500; ++i)  // some forty lines
    quotation += (i ? " w" : "w") + std::to_string(1000 + i);
  WriteCollection("LONG.DAT", "Long", {quotation});
  WritePointerFile("LONG.DAT");
  Start();
  auto& text1 = Window("frmQuote").Get<toolkit::TextBox>("Text1");
  const int first_row = kQuoteClientTop + 2, text_left = kQuoteClientLeft + 2;
  const std::string top_at_load = At(first_row, text_left, 66);
  struct Step {
    toolkit::Key key;
    bool ctrl;
    int top_line;
  };
  // Text1 shows eight rows: a page is eight lines.
  const std::vector<Step> steps = {{toolkit::Key::PageDown, false, 8},
                                   {toolkit::Key::Down, true, 9},
                                   {toolkit::Key::Up, true, 8},
                                   {toolkit::Key::PageUp, false, 0},
                                   {toolkit::Key::Up, true, 0}};
  // With the focus on either button; after Tab, on That's Enough.
  for (const char* button : {"cmdAnother", "cmdEnough"}) {
    ASSERT_EQ(FocusName("frmQuote"), button);
    for (const Step& step : steps) {
      Screen().Key(step.key, false, step.ctrl);
      Run();
      EXPECT_EQ(text1.TopLine(), step.top_line) << button;
    }
    Screen().Key(toolkit::Key::Tab);
    Run();
  }
  Screen().Key(toolkit::Key::PageDown);
  Run();
  EXPECT_NE(At(first_row, text_left, 66), top_at_load);
  EXPECT_NE(ColumnOf(24, "PgUp PgDn Scroll"), -1) << Dump();
  // The buttons keep their own keys: Enter still presses Another One...,
  // which shows the quotation again from its start.
  Screen().Key(toolkit::Key::Enter);
  Run();
  EXPECT_EQ(text1.TopLine(), 0);
  EXPECT_EQ(At(first_row, text_left, 66), top_at_load);
}

TEST_F(MainWindowTest, TheStatusLineCoversNoCellOfTheWindowsAt80x24) {
  WriteCollection("ONE.DAT", "Sayings", {"Only this."});
  WritePointerFile("ONE.DAT");
  Screen().Resize(toolkit::Size{24, 80});
  Start();
  // F9 first, which no desktop terminal keeps for itself. Ctrl+F4 Close, which
  // here says what Ctrl+C Exit says, gives way at 80 columns, as does the
  // focused button's Enter.
  EXPECT_EQ(Screen().Row(23),
            " F9 Menu  Alt+F File  Alt+H Help  Tab Next  PgUp PgDn Scroll  Ctrl+C Exit" +
                std::string(7, ' '))
      << Dump();
  // Each window's outer rectangle ends above the bottom row, and its
  // lower-left corner is drawn there.
  struct Shown {
    const char* window;
    char32_t title_key;
    char32_t item_key;
    std::string status;
  };
  // The main window last gives way to the New quote file window.
  const std::vector<Shown> windows = {
      {"frmQuote", 0, 0, ""},
      {"frmConvert", U'f', U'c', " Tab Next  Esc Cancel  Ctrl+F4 Close  Up Down Select"},
      {"frmAbout", U'h', U'a', " Esc Close  Enter OK  Ctrl+C Exit"},
      {"frmNewFile", U'f', U'n', " Tab Next  Esc Cancel  Ctrl+F4 Close  Up Down Select"},
  };
  for (const Shown& shown : windows) {
    if (shown.title_key)
      ChooseMenu(shown.title_key, shown.item_key);
    Screen().Then([&] {
      const toolkit::Rect bounds = Window(shown.window).Bounds();
      EXPECT_LE(bounds.bottom(), 23) << shown.window;
      const char32_t corner = Glyph(bounds.bottom() - 1, bounds.left);
      EXPECT_TRUE(corner == U'└' || corner == U'╚') << shown.window << "\n" << Dump();
      if (!shown.status.empty()) {
        EXPECT_EQ(Screen().Row(23).rfind(shown.status, 0), 0u) << shown.window << "\n" << Dump();
      }
    });
    if (std::string(shown.window) == "frmConvert")
      Screen().Key(toolkit::Key::F4, false, true);  // Close
    if (std::string(shown.window) == "frmAbout")
      Screen().Key(toolkit::Key::Enter);  // OK
    Run();
  }
}

TEST_F(MainWindowTest, AnotherOneAfterThePointerFileWasDeletedKeepsTheCaption) {
  WriteCollection("ONE.DAT", "Sayings of Old", {"Only this."});
  WritePointerFile("ONE.DAT");
  Start();
  RemoveFile("QUOTE.FIL");
  Screen().Click(kButtonRow, kAnotherCol);
  Run();
  EXPECT_EQ(Text1(), kNoQuoteFile);
  EXPECT_EQ(MainCaption(), "Sayings of Old");
  EXPECT_GE(ColumnOf(kQuoteTop, "Sayings of Old"), 0) << Dump();
}

TEST_F(MainWindowTest, AnotherOneOnAFileOfNeitherKindEmptiesTheTextAndKeepsTheCaption) {
  WriteCollection("ONE.DAT", "Sayings of Old", {"Only this."});
  WritePointerFile("ONE.DAT");
  WriteFile("NOTES.TXT", "Title\r\nLine\r\n");
  Start();
  WritePointerFile("NOTES.TXT");
  Screen().Click(kButtonRow, kAnotherCol);
  Run();
  EXPECT_EQ(Text1(), "");
  EXPECT_EQ(MainCaption(), "Sayings of Old");
  EXPECT_EQ(ColumnOf(kQuoteClientTop + 2, "Only this."), -1) << Dump();
}

TEST_F(MainWindowTest, AnotherOneByKeyboardAndByMouseReadsTheCollectionAfresh) {
  WriteCollection("ONE.DAT", "Sayings", {"First."});
  WritePointerFile("ONE.DAT");
  Start();
  ASSERT_EQ(Text1(), "First.");
  ASSERT_EQ(FocusName("frmQuote"), "cmdAnother");

  WriteCollection("ONE.DAT", "Sayings", {"Second."});
  Screen().Key(toolkit::Key::Enter);
  Run();
  EXPECT_EQ(Text1(), "Second.");

  WriteCollection("ONE.DAT", "Sayings", {"Third."});
  Screen().Char(U' ');
  Run();
  EXPECT_EQ(Text1(), "Third.");

  WriteCollection("ONE.DAT", "Other Title", {"Fourth."});
  Screen().Click(kButtonRow, kAnotherCol);
  Run();
  EXPECT_EQ(Text1(), "Fourth.");
  EXPECT_EQ(MainCaption(), "Other Title");
}

TEST_F(MainWindowTest, TabMovesBetweenTheTwoButtonsOnly) {
  WriteCollection("ONE.DAT", "Sayings", {"Only this."});
  WritePointerFile("ONE.DAT");
  Start();
  std::vector<std::string> seen{FocusName("frmQuote")};
  for (int i = 0; i < 3; ++i) {
    Screen().Key(toolkit::Key::Tab);
    Run();
    seen.push_back(FocusName("frmQuote"));
  }
  Screen().Key(toolkit::Key::BackTab);
  Run();
  seen.push_back(FocusName("frmQuote"));
  EXPECT_EQ(seen, (std::vector<std::string>{"cmdAnother", "cmdEnough", "cmdAnother", "cmdEnough",
                                            "cmdAnother"}));
}

TEST_F(MainWindowTest, BothFileListsListTheProgramDirectoryWhenTheirWindowsAreNextShown) {
  WriteCollection("ONE.DAT", "Sayings", {"Only this."});
  WriteFile("TWO.BIN", "");
  WritePointerFile("ONE.DAT");
  Start();
  ASSERT_TRUE(Loaded("frmNewFile"));
  ASSERT_TRUE(Loaded("frmConvert"));
  EXPECT_FALSE(Shown("frmNewFile"));
  EXPECT_FALSE(Shown("frmConvert"));
  // Written after the last quotation: a list is read as its window opens.
  WriteFile("THREE.DAT", "Three\r\nA third.\r\n");
  ChooseMenu(U'f', U'c');
  Screen().Then([&] {
    const auto& list = Window("frmConvert").Get<toolkit::FileListBox>("filConvert");
    EXPECT_EQ(list.Path(), Dir());
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"ONE.DAT", "THREE.DAT"}));
  });
  Screen().Key(toolkit::Key::Escape);
  Run();
  WriteFile("FOUR.BIN", "");
  ChooseMenu(U'f', U'n');
  Run();
  ASSERT_TRUE(Shown("frmNewFile"));
  const auto& list = Window("frmNewFile").Get<toolkit::FileListBox>("FileList");
  EXPECT_EQ(list.Path(), Dir());
  EXPECT_EQ(list.Items(),
            (std::vector<std::string>{"FOUR.BIN", "ONE.DAT", "THREE.DAT", "TWO.BIN"}));
}

// Every way the user ends the program from the main window.
struct EndCase {
  const char* what;
  std::function<void(WindowsTest&, toolkit::VirtualBackend&)> act;
};

class EndingTheProgram : public WindowsTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndingTheProgram, EndsTheEventLoop) {
  WriteCollection("ONE.DAT", "Sayings", {"Only this."});
  WritePointerFile("ONE.DAT");
  Start();
  GetParam().act(*this, Screen());
  EXPECT_FALSE(Run()) << GetParam().what << "\n" << Dump();
  EXPECT_TRUE(App().Ended()) << GetParam().what;
}

const EndCase kEndCases[] = {
    {"click on That's Enough",
     [](WindowsTest&, toolkit::VirtualBackend& s) { s.Click(kButtonRow, kEnoughCol); }},
    {"Tab to That's Enough, Enter",
     [](WindowsTest&, toolkit::VirtualBackend& s) {
       s.Key(toolkit::Key::Tab);
       s.Key(toolkit::Key::Enter);
     }},
    {"Alt+F, X", [](WindowsTest&, toolkit::VirtualBackend& s) { s.Alt(U'f'), s.Char(U'x'); }},
    {"F10, Down to Exit, Enter",
     [](WindowsTest&, toolkit::VirtualBackend& s) {
       s.Key(toolkit::Key::F10);  // opens File on its first item
       s.Key(toolkit::Key::Down);
       s.Key(toolkit::Key::Down);
       s.Key(toolkit::Key::Enter);
     }},
    {"Ctrl+F4 (Close)",
     [](WindowsTest&, toolkit::VirtualBackend& s) {
       s.Key(toolkit::Key::F4, false, /*ctrl=*/true);
     }},
    {"Ctrl+C",
     [](WindowsTest&, toolkit::VirtualBackend& s) {
       s.Push(toolkit::KeyEvent{.key = toolkit::Key::Char, .ch = U'c', .ctrl = true});
     }},
    {"Ctrl+C in the About window, a modal one",
     [](WindowsTest&, toolkit::VirtualBackend& s) {
       s.Alt(U'h');
       s.Char(U'a');
       s.Push(toolkit::KeyEvent{.key = toolkit::Key::Char, .ch = U'c', .ctrl = true});
     }},
    {"Ctrl+C in the Convert window with a name typed",
     [](WindowsTest&, toolkit::VirtualBackend& s) {
       s.Alt(U'f');
       s.Char(U'c');
       s.Key(toolkit::Key::Tab);
       s.Type("ONE.DAT");
       s.Push(toolkit::KeyEvent{.key = toolkit::Key::Char, .ch = U'c', .ctrl = true});
     }},
};

INSTANTIATE_TEST_SUITE_P(Ways, EndingTheProgram, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return "Way" + std::to_string(info.index); });

TEST_F(MainWindowTest, FileExitByMouse) {
  WriteCollection("ONE.DAT", "Sayings", {"Only this."});
  WritePointerFile("ONE.DAT");
  Start();
  ClickText("File", kQuoteTop + 1, kQuoteTop + 1);
  Run();
  ClickText("Exit", kQuoteTop + 2, 24);
  EXPECT_FALSE(Run()) << Dump();
}

// F9 opens File where a terminal keeps Alt+F and F10 for itself, and a click
// on a menu's key name on the status line opens that menu.
TEST_F(MainWindowTest, F9AndTheStatusLinesKeyNamesOpenTheMenus) {
  WriteCollection("ONE.DAT", "Sayings", {"Only this."});
  WritePointerFile("ONE.DAT");
  Start();
  Screen().Key(toolkit::Key::F9);
  Screen().Char(U'n');
  Run();
  ASSERT_TRUE(Shown("frmNewFile")) << Dump();
  Screen().Key(toolkit::Key::Escape);  // Cancel: the main window again
  Run();
  ASSERT_TRUE(Shown("frmQuote")) << Dump();
  ClickText("Alt+H Help", 24, 24);
  Run();
  ClickText("About", kQuoteTop + 2, 23);
  Screen().Then([&] { EXPECT_TRUE(Shown("frmAbout")) << Dump(); });
  Screen().Key(toolkit::Key::Escape);
  Run();
  EXPECT_FALSE(Loaded("frmAbout"));
  ClickText("F9 Menu", 24, 24);
  Run();
  ClickText("Exit", kQuoteTop + 2, 23);
  EXPECT_FALSE(Run()) << Dump();
}

}  // namespace
}  // namespace forms_test
