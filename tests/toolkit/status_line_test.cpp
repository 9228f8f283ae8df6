// The status line on the bottom row, the keys every window shares (Ctrl+C,
// a window's own key hook), and where a cursor that cannot be hidden waits.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace toolkit {
namespace {

using testing::Button;
using testing::Harness;
using testing::Window;

// A sizable window with a menu bar, a control box and two buttons, and a
// fixed dialog without a control box that opens modal from its File menu.
struct Desktop {
  Harness h;
  Form* main = nullptr;
  std::vector<std::string> log;

  explicit Desktop(Size size = {25, 80}, bool status_line = true) : h(size) {
    FormTable table = Window("frmMain", "Main", {3, 4, 17, 60}, BorderStyle::SizableSingle);
    table.max_button = true;
    table.controls = {Button("cmdOne", "&One", {1, 1, 3, 12}, 0),
                      Button("cmdTwo", "T&wo", {1, 20, 3, 12}, 1)};
    table.menus = {{.name = "mnuFile",
                    .caption = "&File",
                    .items = {{.name = "mnuDialog", .caption = "&Dialog"}}},
                   {.name = "mnuHelp",
                    .caption = "&Help",
                    .items = {{.name = "mnuAbout", .caption = "&About"}}}};
    h.Add(table, [this](Form& f) {
      f.Menu("mnuDialog").OnClick = [this] {
        h.app->Load("frmDialog").ShowModal();
        log.push_back("modal returned");
      };
    });
    FormTable dialog = Window("frmDialog", "Dialog", {5, 20, 9, 30}, BorderStyle::FixedDouble);
    dialog.control_box = false;
    dialog.controls = {Button("cmdOK", "OK", {3, 8, 3, 12}, 0)};
    h.Add(dialog);
    h.app->ShowStatusLine(status_line);
    main = &h.app->Load("frmMain");
    main->Show();
    h.app->RunUntilIdle();
  }
  std::string Status() const {
    const std::string row = h.screen->Row(h.screen->ScreenSize().rows - 1);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
};

TEST(StatusLine, NamesTheKeysOfTheActiveWindowAndOfTheModeInProgress) {
  Desktop d;
  // F9 first, the menu key no desktop terminal takes for itself. The
  // focused button's "Enter One" is the first hint to go when the row is
  // short, as it is at 80 columns.
  EXPECT_EQ(d.Status(), " F9 Menu  Alt+F File  Alt+H Help  Tab Next  Ctrl+F4 Close  Ctrl+C Exit");
  // Black on light grey, the keys in the access keys' colour.
  EXPECT_EQ(d.h.screen->CellAt(24, 1).bg, 7);
  EXPECT_EQ(d.h.screen->CellAt(24, 1).fg, kAccessKeyColour);
  EXPECT_EQ(d.h.screen->CellAt(24, 2).fg, kAccessKeyColour);
  EXPECT_EQ(d.h.screen->CellAt(24, 5).fg, 0);

  struct Step {
    const char* what;
    std::vector<KeyEvent> keys;
    std::string status;
  };
  const std::vector<Step> steps = {
      {"an open menu",
       {KeyEvent{.key = Key::F10}},
       " Up Down Select  Left Right Menus  Enter Choose  Esc Close  Ctrl+C Exit"},
      {"the window menu",
       {KeyEvent{.key = Key::Escape}, KeyEvent{.key = Key::Char, .ch = U' ', .alt = true}},
       " Up Down Select  Enter Choose  Esc Close  Ctrl+C Exit"},
      {"a move by keyboard",
       {KeyEvent{.key = Key::Escape}, KeyEvent{.key = Key::F7, .ctrl = true}},
       " Arrows Move  Enter Keep  Esc Cancel  Ctrl+C Exit"},
      {"a size by keyboard",
       {KeyEvent{.key = Key::Escape}, KeyEvent{.key = Key::F8, .ctrl = true}},
       " Arrows Size  Enter Keep  Esc Cancel  Ctrl+C Exit"},
      {"the modal dialog: its button's key, named by what the button reads",
       {KeyEvent{.key = Key::Escape}, KeyEvent{.key = Key::Char, .ch = U'f', .alt = true},
        KeyEvent{.key = Key::Char, .ch = U'd'}},
       " Enter OK  Ctrl+C Exit"},
  };
  for (const Step& step : steps) {
    for (const KeyEvent& key : step.keys)
      d.h.screen->Push(key);
    std::string seen;
    d.h.screen->Then([&] { seen = d.Status(); });
    // The modal show waits for input: Ctrl+C ends it and the program.
    if (&step == &steps.back())
      d.h.screen->Push(KeyEvent{.key = Key::Char, .ch = U'c', .ctrl = true});
    d.h.app->RunUntilIdle();
    EXPECT_EQ(seen, step.status) << step.what;
  }
}

TEST(StatusLine, AShortRowDropsTheOptionalHintsThenFromTheEnd) {
  // The focused control's hint first, then Ctrl+F4 Close, then from the end.
  const std::vector<std::pair<int, std::string>> widths = {
      {100, " F9 Menu  Alt+F File  Alt+H Help  Tab Next  Ctrl+F4 Close  Enter One  Ctrl+C Exit"},
      {80, " F9 Menu  Alt+F File  Alt+H Help  Tab Next  Ctrl+F4 Close  Ctrl+C Exit"},
      {60, " F9 Menu  Alt+F File  Alt+H Help  Tab Next  Ctrl+C Exit"},
      {40, " F9 Menu  Alt+F File  Alt+H Help"},
  };
  for (const auto& [cols, status] : widths) {
    Desktop d({25, cols});
    EXPECT_EQ(d.Status(), status) << cols;
  }
}

TEST(StatusLine, AFileListNamesItsArrowsAndEnterWhereEnterDoesSomething) {
  Harness h({25, 80});
  FormTable table = Window("frmList", "List", {2, 2, 16, 40}, BorderStyle::FixedSingle);
  table.controls = {{.kind = ControlKind::FileListBox,
                     .name = "lstFiles",
                     .text = "*.DAT",
                     .rect = {1, 1, 8, 16},
                     .tab_index = 0}};
  bool bound = false;
  h.Add(table, [&](Form& f) {
    if (bound) {
      auto& list = f.Get<FileListBox>("lstFiles");
      list.OnDblClick = [] {};
      list.SetEnterHint("OK");
    }
  });
  h.app->ShowStatusLine(true);
  h.app->Load("frmList").Show();
  h.app->RunUntilIdle();
  auto status = [&] {
    const std::string row = h.screen->Row(24);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(status(), " Ctrl+F4 Close  Up Down Select  Ctrl+C Exit");
  h.app->Load("frmList").Unload();
  h.app->RunUntilIdle();
  bound = true;
  h.app->Load("frmList").Show();
  h.app->RunUntilIdle();
  EXPECT_EQ(status(), " Ctrl+F4 Close  Up Down Select  Enter OK  Ctrl+C Exit");
}

// A click on "F9 Menu" or "Alt+F File" opens that menu, as the key would;
// the other hints name keys only.
TEST(StatusLine, AClickOnAMenusKeyNameOpensThatMenu) {
  Desktop d;
  auto click_on = [&](const std::string& text, int offset) {
    const auto at = d.h.screen->Find(text);
    ASSERT_TRUE(at.has_value()) << text;
    ASSERT_EQ(at->first, 24) << text;
    d.h.screen->Click(24, at->second + offset);
    d.h.app->RunUntilIdle();
  };
  click_on("F9 Menu", 5);
  EXPECT_TRUE(d.h.screen->Find(" Dialog ").has_value()) << d.h.screen->Dump();
  EXPECT_EQ(d.Status(), " Up Down Select  Left Right Menus  Enter Choose  Esc Close  Ctrl+C Exit");
  d.h.screen->Key(Key::Escape);
  d.h.app->RunUntilIdle();
  click_on("Alt+H Help", 0);
  EXPECT_TRUE(d.h.screen->Find(" About ").has_value()) << d.h.screen->Dump();
  d.h.screen->Key(Key::Escape);
  d.h.app->RunUntilIdle();
  click_on("Alt+F File", 9);
  EXPECT_TRUE(d.h.screen->Find(" Dialog ").has_value()) << d.h.screen->Dump();
  d.h.screen->Key(Key::Escape);
  d.h.app->RunUntilIdle();
  // Tab Next, Ctrl+C Exit and the gaps between hints do nothing.
  click_on("Tab Next", 1);
  click_on("Ctrl+C Exit", 2);
  click_on("  Alt+H", 0);
  EXPECT_FALSE(d.h.screen->Find(" Dialog ").has_value()) << d.h.screen->Dump();
  EXPECT_FALSE(d.h.screen->Find(" About ").has_value()) << d.h.screen->Dump();
  EXPECT_FALSE(d.h.app->Ended());
  EXPECT_EQ(d.main->FocusedControl()->Name(), "cmdOne");
  // F9 opens the menu bar and closes it again, as F10 does.
  d.h.screen->Key(Key::F9);
  d.h.app->RunUntilIdle();
  EXPECT_TRUE(d.h.screen->Find(" Dialog ").has_value()) << d.h.screen->Dump();
  d.h.screen->Key(Key::F9);
  d.h.app->RunUntilIdle();
  EXPECT_FALSE(d.h.screen->Find(" Dialog ").has_value()) << d.h.screen->Dump();
  // Ctrl+F9 is still the window key Minimize (which this window has not),
  // never the menu.
  d.h.screen->Key(Key::F9, false, true);
  d.h.app->RunUntilIdle();
  EXPECT_FALSE(d.h.screen->Find(" Dialog ").has_value()) << d.h.screen->Dump();
}

// Ctrl+Z hands the terminal back to the shell from anywhere, an open menu
// and a modal window included, and the windows go on as they were.
TEST(EndKeyMode, CtrlZSuspendsFromAnywhere) {
  Desktop d;
  const KeyEvent ctrl_z{.key = Key::Char, .ch = U'z', .ctrl = true};
  d.h.screen->Push(ctrl_z);
  d.h.screen->Key(Key::F10);
  d.h.screen->Push(ctrl_z);
  d.h.screen->Then([&] { EXPECT_TRUE(d.h.screen->Find(" Dialog ").has_value()); });
  d.h.screen->Key(Key::Enter);  // Dialog: modal
  d.h.screen->Push(ctrl_z);
  d.h.screen->Then([&] {
    EXPECT_TRUE(d.h.app->IsLoaded("frmDialog"));
    EXPECT_EQ(d.h.screen->Suspends(), 3);
  });
  d.h.screen->Key(Key::Enter);  // OK: no procedure, the dialog stays
  d.h.screen->Push(KeyEvent{.key = Key::Char, .ch = U'c', .ctrl = true});
  EXPECT_FALSE(d.h.app->RunUntilIdle());
  EXPECT_EQ(d.h.screen->Suspends(), 3);
  // Alt+Ctrl+Z and a plain z are other keys.
  Desktop e;
  e.h.screen->Push(KeyEvent{.key = Key::Char, .ch = U'z', .ctrl = true, .alt = true});
  e.h.screen->Char(U'z');
  EXPECT_TRUE(e.h.app->RunUntilIdle());
  EXPECT_EQ(e.h.screen->Suspends(), 0);
}

TEST(StatusLine, WindowsStayAboveIt) {
  Desktop d;
  // A maximized window fills the screen above the status line.
  d.main->SetState(WindowState::Maximized);
  d.h.app->RunUntilIdle();
  EXPECT_EQ(d.main->Bounds(), (Rect{0, 0, 24, 80}));
  EXPECT_EQ(d.h.screen->Text(23, 0, 1), "\u2514");
  EXPECT_EQ(d.h.screen->Text(24, 1, 7), "F9 Menu");
  // A move keeps the title row above it.
  d.main->SetState(WindowState::Normal);
  d.h.screen->Key(Key::F7, false, true);
  for (int i = 0; i < 30; ++i)
    d.h.screen->Key(Key::Down);
  d.h.screen->Key(Key::Enter);
  d.h.app->RunUntilIdle();
  EXPECT_EQ(d.main->NormalBounds().top, 23);
  EXPECT_EQ(d.h.screen->Text(24, 1, 7), "F9 Menu");
  // A menu that would run into it opens upwards.
  d.h.screen->Key(Key::F7, false, true);
  d.h.screen->Key(Key::Up);
  d.h.screen->Key(Key::Up);
  d.h.screen->Key(Key::Enter);
  d.h.screen->Key(Key::F10);
  d.h.app->RunUntilIdle();
  EXPECT_EQ(d.h.screen->Text(24, 1, 7), "Up Down");
  EXPECT_TRUE(d.h.screen->Find("Dialog").has_value()) << d.h.screen->Dump();
}

TEST(StatusLine, WithoutItTheBottomRowIsTheDesktops) {
  Desktop d({25, 80}, false);
  EXPECT_EQ(d.Status(), "");
  d.main->SetState(WindowState::Maximized);
  EXPECT_EQ(d.main->Bounds(), (Rect{0, 0, 25, 80}));
}

TEST(EndKeyMode, CtrlCEndsTheProgramFromAModalWindowAndAnOpenMenu) {
  for (const bool modal : {true, false}) {
    Desktop d;
    if (modal) {
      d.h.screen->Alt(U'f');
      d.h.screen->Char(U'd');
      d.h.screen->Key(Key::Escape);  // closes menus only, never a dialog
      d.h.screen->Then([&] { EXPECT_TRUE(d.h.app->IsLoaded("frmDialog")); });
    } else {
      d.h.screen->Key(Key::F10);
    }
    d.h.screen->Push(KeyEvent{.key = Key::Char, .ch = U'c', .ctrl = true});
    d.h.screen->Key(Key::Tab);  // never reached
    EXPECT_FALSE(d.h.app->RunUntilIdle()) << "modal " << modal;
    EXPECT_TRUE(d.h.app->Ended());
    EXPECT_TRUE(d.log.empty());  // the modal show did not return to its procedure
    EXPECT_EQ(d.h.screen->Pending(), 1u);
    EXPECT_FALSE(d.h.screen->Find("Main").has_value());  // the windows are off the screen
  }
}

TEST(EndKeyMode, OtherKeysLikeItAndEscLeaveTheWindowOpen) {
  Desktop d;
  for (const KeyEvent& key :
       {KeyEvent{.key = Key::Char, .ch = U'c'},
        KeyEvent{.key = Key::Char, .ch = U'c', .ctrl = true, .alt = true},
        KeyEvent{.key = Key::Escape}, KeyEvent{.key = Key::Char, .ch = U'q'}}) {
    d.h.screen->Push(key);
  }
  EXPECT_TRUE(d.h.app->RunUntilIdle());
  EXPECT_TRUE(d.main->Visible());
}

TEST(FormKeysMode, TheWindowsHookComesBeforeTheFocusedControlAndAfterTheWindowKeys) {
  Desktop d;
  std::vector<std::string> seen;
  d.main->OnKey = [&](const KeyEvent& key) {
    seen.push_back(key.key == Key::Char ? "char" : key.key == Key::Tab ? "tab" : "other");
    return key.key == Key::Enter;  // takes Enter from the focused button
  };
  int presses = 0;
  d.main->Get<CommandButton>("cmdOne").OnClick = [&] { ++presses; };
  d.h.screen->Key(Key::Enter);
  d.h.screen->Key(Key::Tab);
  d.h.screen->Key(Key::F5, false, true);  // a window key (Restore): not offered to the hook
  d.h.screen->Alt(U'h');                  // the menu bar: not offered either
  d.h.screen->Key(Key::Escape);
  d.h.app->RunUntilIdle();
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"other", "tab"}));
  EXPECT_EQ(d.main->FocusedControl()->Name(), "cmdTwo");  // Tab went on to the Tab keys
}

// Screen readers and braille displays follow the cursor, shown or not: it
// stands on the focus after every update, hidden where nothing is typed.
TEST(ParkedCursor, TheHiddenCursorStandsOnTheFocusAfterEveryUpdate) {
  Desktop d;
  auto placed = [&](int cells) {
    const std::optional<CursorPlace> place = d.h.screen->PlacedCursor();
    if (!place)
      return std::string("nowhere");
    return std::string(place->shown ? "shown " : "hidden ") +
           d.h.screen->Text(place->row, place->col, cells);
  };
  // On "One" of cmdOne, the focus at the start: client (5, 5), button
  // (1, 1), caption row 1, "One" centred in 10 cells from its column 1.
  EXPECT_EQ(placed(3), "hidden One");
  EXPECT_EQ(d.h.screen->PlacedCursor()->row, 5 + 1 + 1);
  struct Step {
    Key key;
    int cells;
    std::string place;
  };
  const std::vector<Step> steps = {
      {Key::Tab, 3, "hidden Two"},
      {Key::F10, 7, "hidden  Dialog"},  // the open menu's highlighted entry
      {Key::Right, 6, "hidden  About"},
      {Key::Escape, 3, "hidden Two"},
      {Key::BackTab, 3, "hidden One"},
  };
  for (const Step& step : steps) {
    d.h.screen->Key(step.key);
    d.h.app->RunUntilIdle();
    EXPECT_EQ(placed(step.cells), step.place) << d.h.screen->Dump();
    EXPECT_EQ(d.h.screen->Cursor(), std::nullopt);  // no text cursor shows
  }
  // A move in progress: on the window's top-left corner.
  d.h.screen->Key(Key::F7, false, true);
  d.h.app->RunUntilIdle();
  ASSERT_TRUE(d.h.screen->PlacedCursor().has_value());
  EXPECT_EQ(d.h.screen->PlacedCursor()->row, 3);
  EXPECT_EQ(d.h.screen->PlacedCursor()->col, 4);
}

}  // namespace
}  // namespace toolkit
