// The input modes one by one: what each answers as handled, what it passes
// on, and the state it keeps; and the double click as a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "toolkit/application_state.h"

namespace toolkit {
namespace {

using testing::Button;
using testing::Harness;
using testing::Window;

// The flags are in the order shift, ctrl, alt, so K(Key::F4, false, true) is Ctrl+F4.
KeyEvent K(Key key, bool shift = false, bool ctrl = false, bool alt = false) {
  return KeyEvent{.key = key, .shift = shift, .ctrl = ctrl, .alt = alt};
}
KeyEvent C(char32_t ch, bool alt = false) {
  return KeyEvent{.key = Key::Char, .ch = ch, .alt = alt};
}
// The tests of the modes leave the time at 0; it counts in the test of DoubleClick alone.
MouseEvent M(MouseAction action, int row, int col, MouseButton button = MouseButton::Left,
             std::int64_t time_ms = 0) {
  return MouseEvent{.action = action, .button = button, .row = row, .col = col, .time_ms = time_ms};
}

// ---- DoubleClick ----

struct Press {
  MouseAction action;
  MouseButton button;
  int row;
  int col;
  std::int64_t time_ms;
  // What DoubleClick must answer for this event, releases and drags included.
  bool completes;
};

// The limit itself still counts: presses at 1000 and 1000 + kDoubleClickMs make a pair, one
// millisecond more does not. A completed pair is used up, so in the run of four the press at 1200
// answers false although it is 100 ms after the last, and the one at 1300 completes a new pair.
TEST(DoubleClick, PairsTwoLeftPressesOnOneCellInTime) {
  using A = MouseAction;
  using B = MouseButton;
  const struct {
    const char* name;
    std::vector<Press> presses;
  } cases[] = {
      {"within the limit",
       {{A::Press, B::Left, 3, 4, 1000, false}, {A::Press, B::Left, 3, 4, 1100, true}}},
      {"at the limit",
       {{A::Press, B::Left, 3, 4, 1000, false},
        {A::Press, B::Left, 3, 4, 1000 + kDoubleClickMs, true}}},
      {"too slow",
       {{A::Press, B::Left, 3, 4, 1000, false},
        {A::Press, B::Left, 3, 4, 1001 + kDoubleClickMs, false}}},
      {"another cell",
       {{A::Press, B::Left, 3, 4, 1000, false}, {A::Press, B::Left, 3, 5, 1100, false}}},
      {"a third press starts afresh",
       {{A::Press, B::Left, 3, 4, 1000, false},
        {A::Press, B::Left, 3, 4, 1100, true},
        {A::Press, B::Left, 3, 4, 1200, false},
        {A::Press, B::Left, 3, 4, 1300, true}}},
      {"another button between",
       {{A::Press, B::Left, 3, 4, 1000, false},
        {A::Press, B::Right, 3, 4, 1050, false},
        {A::Press, B::Left, 3, 4, 1100, false}}},
      {"the right button never",
       {{A::Press, B::Right, 3, 4, 1000, false}, {A::Press, B::Right, 3, 4, 1100, false}}},
      {"releases and drags between do not count",
       {{A::Press, B::Left, 3, 4, 1000, false},
        {A::Release, B::Left, 3, 4, 1020, false},
        {A::Drag, B::Left, 9, 9, 1040, false},
        {A::Press, B::Left, 3, 4, 1100, true}}},
  };
  for (const auto& c : cases) {
    // New for each case, as it remembers the last press from one event to the next.
    DoubleClick clicks;
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      const Press& p = c.presses[i];
      // Releases and drags go in as well; they must answer false and leave the remembered press as
      // it is, even a drag over another cell.
      EXPECT_EQ(clicks.Press(M(p.action, p.row, p.col, p.button, p.time_ms)), p.completes)
          << c.name << ", event " << i;
    }
  }
}

// ---- The modes over one window ----

// frmMain at (3, 4), 17 x 60, sizable with a control box: caption row 3,
// menu row 4 (" File " at columns 5-10, " Go " 11-14), client from (5, 5);
// cmdOne at client (1, 1), cmdTwo at (1, 20), cmdOff (disabled) at (1, 40).
struct OneWindow {
  Harness h;
  // The names of buttons and menu items in the order they were clicked. Tests compare the whole
  // log, so a click too many shows as well as one missing.
  std::vector<std::string> log;
  // Owned by the application in h, and valid while the window is loaded.
  Form* form = nullptr;

  OneWindow() {
    FormTable table = Window("frmMain", "Main", {3, 4, 17, 60}, BorderStyle::SizableSingle);
    table.controls = {Button("cmdOne", "&One", {1, 1, 3, 12}, 0),
                      Button("cmdTwo", "T&wo", {1, 20, 3, 12}, 1),
                      Button("cmdOff", "O&ff", {1, 40, 3, 12}, 2)};
    // cmdOff stays in the tab order with index 2 but can't be used, so the tests can see that
    // focus and presses skip it.
    table.controls[2].enabled = false;
    table.menus = {{.name = "mnuFile",
                    .caption = "&File",
                    .items = {{.name = "mnuOpen", .caption = "&Open"},
                              {.name = "mnuQuit", .caption = "&Quit"}}},
                   {.name = "mnuGo", .caption = "&Go"}};
    h.Add(table, [this](Form& f) {
      // The name is captured by value; it points to a string literal, which outlives the
      // procedures.
      for (const char* name : {"cmdOne", "cmdTwo", "cmdOff"})
        f.Get<CommandButton>(name).OnClick = [this, name] { log.push_back(name); };
      for (const char* name : {"mnuOpen", "mnuQuit", "mnuGo"})
        f.Menu(name).OnClick = [this, name] { log.push_back(name); };
    });
    form = &h.app->Load("frmMain");
    form->Show();
  }
  Application& app() { return *h.app; }
  // The tests call a mode directly and not through the loop, so no other mode sees the event first
  // and the answer is that of this mode alone.
  InputModes& modes() { return h.app->state().input; }
  Control& Get(const char* name) { return form->ControlNamed(name); }
};

// Follows the focus round the window: Tab from cmdOne to cmdTwo, Shift+Tab back, and BackTab from
// the first button round to the end, where it passes the disabled cmdOff and stops at cmdTwo.
TEST(TabKeysMode, TakesTabAndShiftTabOnly) {
  OneWindow w;
  TabKeysMode& tab = w.modes().tab;
  ASSERT_EQ(w.form->FocusedControl(), &w.Get("cmdOne"));
  EXPECT_TRUE(tab.HandleKey(w.app(), K(Key::Tab)));
  EXPECT_EQ(w.form->FocusedControl(), &w.Get("cmdTwo"));
  EXPECT_TRUE(tab.HandleKey(w.app(), K(Key::Tab, true)));  // Shift+Tab
  EXPECT_EQ(w.form->FocusedControl(), &w.Get("cmdOne"));
  EXPECT_TRUE(tab.HandleKey(w.app(), K(Key::BackTab)));  // over the disabled button
  EXPECT_EQ(w.form->FocusedControl(), &w.Get("cmdTwo"));
  // Answered false, so that they can go on to the modes that know them.
  for (const KeyEvent& key : {K(Key::Enter), K(Key::Down), C(U'x')})
    EXPECT_FALSE(tab.HandleKey(w.app(), key));
  EXPECT_FALSE(tab.HandleMouse(w.app(), M(MouseAction::Press, 7, 7), false));
}

TEST(FocusedControlMode, KeysTheControlKnowsAndPressesOnControls) {
  OneWindow w;
  FocusedControlMode& focused = w.modes().focused;
  // Enter on the focused button is a click at once, unlike a press of the mouse, which waits for
  // its release.
  EXPECT_TRUE(focused.HandleKey(w.app(), K(Key::Enter)));
  EXPECT_EQ(w.log, (std::vector<std::string>{"cmdOne"}));
  EXPECT_FALSE(focused.HandleKey(w.app(), K(Key::Tab)));  // left to the Tab keys
  EXPECT_FALSE(focused.HandleKey(w.app(), K(Key::F2)));

  // A press on cmdTwo (screen rows 6-8, columns 25-36) focuses it and holds the mouse for it.
  EXPECT_TRUE(focused.HandleMouse(w.app(), M(MouseAction::Press, 7, 30), false));
  EXPECT_EQ(w.form->FocusedControl(), &w.Get("cmdTwo"));
  // The mouse is held and nothing is clicked yet: the log at the end of the test still has only
  // the click made by Enter.
  EXPECT_TRUE(w.modes().capture.Holds(w.Get("cmdTwo")));

  // On the disabled button, or the client area's empty cells: taken, nothing more.
  for (const auto& [row, col] : {std::pair{7, 50}, std::pair{15, 30}}) {
    // Column 50 lies on cmdOff, which has columns 45 to 56, and row 15 is below all the buttons.
    // True means that the press goes no further, though neither the focus nor the log changes.
    EXPECT_TRUE(focused.HandleMouse(w.app(), M(MouseAction::Press, row, col), false));
    EXPECT_EQ(w.form->FocusedControl(), &w.Get("cmdTwo"));
  }
  // Drags and releases are not its business, nor other buttons' presses.
  EXPECT_FALSE(focused.HandleMouse(w.app(), M(MouseAction::Release, 7, 30), false));
  EXPECT_FALSE(focused.HandleMouse(w.app(), M(MouseAction::Drag, 7, 30), false));
  EXPECT_FALSE(
      focused.HandleMouse(w.app(), M(MouseAction::Press, 7, 10, MouseButton::Right), false));
  EXPECT_EQ(w.log, (std::vector<std::string>{"cmdOne"}));
}

TEST(MouseCaptureMode, DragsAndTheReleaseGoToTheHeldControl) {
  OneWindow w;
  MouseCaptureMode& capture = w.modes().capture;
  EXPECT_FALSE(capture.HandleKey(w.app(), K(Key::Enter)));
  // With no control holding the mouse, a release is passed on.
  EXPECT_FALSE(capture.HandleMouse(w.app(), M(MouseAction::Release, 7, 10), false));

  // Pressed on cmdOne, dragged away and back, released on it: a click.
  ASSERT_TRUE(w.modes().focused.HandleMouse(w.app(), M(MouseAction::Press, 7, 10), false));
  // Row 20 and column 70 are outside the window, which ends at row 19 and column 63. The held
  // button gets the drag all the same, and coming back over it lets the release count.
  EXPECT_TRUE(capture.HandleMouse(w.app(), M(MouseAction::Drag, 20, 70), false));
  EXPECT_TRUE(capture.HandleMouse(w.app(), M(MouseAction::Drag, 7, 11), false));
  EXPECT_TRUE(capture.HandleMouse(w.app(), M(MouseAction::Release, 7, 11), false));
  EXPECT_EQ(w.log, (std::vector<std::string>{"cmdOne"}));
  // The release ends the hold, so the next press starts from nothing.
  EXPECT_FALSE(capture.Holds(w.Get("cmdOne")));

  // A press without the release before it ends the capture and is passed on.
  ASSERT_TRUE(w.modes().focused.HandleMouse(w.app(), M(MouseAction::Press, 7, 10), false));
  // Answers false so that the press can reach the mode that acts on it; cmdOne has lost the mouse
  // by then and the release that follows clicks nothing.
  EXPECT_FALSE(capture.HandleMouse(w.app(), M(MouseAction::Press, 7, 30), false));
  EXPECT_FALSE(capture.Holds(w.Get("cmdOne")));
  EXPECT_FALSE(capture.HandleMouse(w.app(), M(MouseAction::Release, 7, 10), false));

  // A window going away takes its capture with it.
  ASSERT_TRUE(w.modes().focused.HandleMouse(w.app(), M(MouseAction::Press, 7, 10), false));
  // Without this a release could be sent to a control whose window has gone. The log shows that
  // the press let go never became a click.
  capture.LetGo(*w.form);
  EXPECT_FALSE(capture.HandleMouse(w.app(), M(MouseAction::Release, 7, 10), false));
  EXPECT_EQ(w.log, (std::vector<std::string>{"cmdOne"}));
}

TEST(MenuMode, ClosedItPassesEverythingOpenItTakesEverything) {
  OneWindow w;
  MenuMode& menu = w.modes().menu;
  EXPECT_FALSE(menu.HandleKey(w.app(), K(Key::Enter)));
  EXPECT_FALSE(menu.HandleMouse(w.app(), M(MouseAction::Press, 7, 10), false));

  // Title 0 is File. The last argument tells whether a pressed mouse button opened the menu, which
  // decides what a release does.
  menu.OpenBar(w.app(), *w.form, 0, false);
  ASSERT_TRUE(menu.IsOpen());
  EXPECT_EQ(menu.OpenTitleOf(*w.form), 0);
  // A move of the focus, a letter no item has and a command for the window: all are taken, so
  // nothing behind an open menu reacts to the keyboard.
  for (const KeyEvent& key : {K(Key::Tab), C(U'z'), K(Key::F4, false, true)})
    EXPECT_TRUE(menu.HandleKey(w.app(), key));
  EXPECT_EQ(w.form->FocusedControl(), &w.Get("cmdOne"));  // Tab did not reach the window
  EXPECT_TRUE(w.form->Loaded());                          // nor did Ctrl+F4
  // The highlight starts on Open; Down moves it to Quit and Enter chooses that.
  EXPECT_TRUE(menu.HandleKey(w.app(), K(Key::Down)));
  EXPECT_TRUE(menu.HandleKey(w.app(), K(Key::Enter)));
  EXPECT_EQ(w.log, (std::vector<std::string>{"mnuQuit"}));
  EXPECT_FALSE(menu.IsOpen());
  // -1 stands for no open title.
  EXPECT_EQ(menu.OpenTitleOf(*w.form), -1);

  // A press outside the menu (on cmdTwo) closes it and goes no further.
  menu.OpenBar(w.app(), *w.form, 0, false);
  // Taken although it does nothing but close the menu; if it were passed on, the same press would
  // also take hold of cmdTwo.
  EXPECT_TRUE(menu.HandleMouse(w.app(), M(MouseAction::Press, 7, 30), false));
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(w.log, (std::vector<std::string>{"mnuQuit"}));
}

TEST(MenuMode, APressThatOpensItHoldsTheMouseUntilTheRelease) {
  OneWindow w;
  MenuMode& menu = w.modes().menu;
  menu.OpenBar(w.app(), *w.form, 0, true);  // as a press on " File " does
  // The items: Open on row 6, Quit on row 7, from column 6.
  EXPECT_TRUE(menu.HandleMouse(w.app(), M(MouseAction::Drag, 7, 8), false));
  // Counted from 0, so row 7 is the second item, Quit.
  EXPECT_EQ(menu.Popup().Highlight(), 1);
  // The item under the release counts, not the one the drag had highlighted: Open on row 6 is
  // chosen and not Quit.
  EXPECT_TRUE(menu.HandleMouse(w.app(), M(MouseAction::Release, 6, 8), false));
  EXPECT_EQ(w.log, (std::vector<std::string>{"mnuOpen"}));

  // Opened by a key, a stray release is taken and chooses nothing.
  menu.OpenBar(w.app(), *w.form, 0, false);
  // No button was held when this menu opened, so the release belongs to nothing, and the menu
  // stays open even though the mouse is over Open.
  EXPECT_TRUE(menu.HandleMouse(w.app(), M(MouseAction::Release, 6, 8), false));
  EXPECT_TRUE(menu.IsOpen());
  EXPECT_EQ(w.log, (std::vector<std::string>{"mnuOpen"}));
}

TEST(MenuMode, ATitleWithoutItemsIsACommandAndAWindowGoingAwayClosesIt) {
  OneWindow w;
  MenuMode& menu = w.modes().menu;
  // Title 1 has no items to show, so opening it raises its Click straight away and the mode stays
  // closed.
  menu.OpenBar(w.app(), *w.form, 1, false);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(w.log, (std::vector<std::string>{"mnuGo"}));

  // The window menu is open without belonging to a title, so IsOpen must be asked to know whether
  // a menu is open; OpenTitleOf alone does not tell.
  menu.OpenWindowMenu(w.app(), *w.form, false);
  ASSERT_TRUE(menu.IsOpen());
  EXPECT_EQ(menu.OpenTitleOf(*w.form), -1);  // not a menu bar title
  // Lets go of a menu whose window is going away, so that later keys are passed on and not held by
  // it.
  menu.LetGo(*w.form);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_FALSE(menu.HandleKey(w.app(), K(Key::Enter)));
}

TEST(MoveSizeMode, ByKeyboardTakesEveryKeyAndAPressEndsIt) {
  OneWindow w;
  MoveSizeMode& move = w.modes().move_size;
  EXPECT_FALSE(move.HandleKey(w.app(), K(Key::Up)));
  EXPECT_FALSE(move.HandleMouse(w.app(), M(MouseAction::Press, 7, 10), false));

  // False moves the window, true changes its size.
  move.StartKeyboard(w.app(), *w.form, false);
  EXPECT_TRUE(move.Moves(*w.form));
  EXPECT_TRUE(move.HandleKey(w.app(), K(Key::Down)));
  EXPECT_TRUE(move.HandleKey(w.app(), K(Key::Right)));
  EXPECT_TRUE(move.HandleKey(w.app(), K(Key::Tab)));  // waits, does nothing
  // The bounds change with each arrow key, one row down and one column right here, and not just at
  // the end. Escape therefore has to bring back the bounds from before the start.
  EXPECT_EQ(w.form->NormalBounds(), (Rect{4, 5, 17, 60}));
  EXPECT_TRUE(move.HandleKey(w.app(), K(Key::Escape)));  // back where it was
  EXPECT_EQ(w.form->NormalBounds(), (Rect{3, 4, 17, 60}));
  EXPECT_FALSE(move.Active());

  move.StartKeyboard(w.app(), *w.form, true);
  EXPECT_TRUE(move.HandleKey(w.app(), K(Key::Up)));
  // A release or a drag is not its business; a press keeps the size and ends it.
  EXPECT_FALSE(move.HandleMouse(w.app(), M(MouseAction::Release, 0, 0), false));
  EXPECT_FALSE(move.HandleMouse(w.app(), M(MouseAction::Drag, 0, 0), false));
  // The press is taken wherever it falls, here on the desktop, so ending the sizing does nothing
  // else.
  EXPECT_TRUE(move.HandleMouse(w.app(), M(MouseAction::Press, 0, 0), false));
  EXPECT_FALSE(move.Active());
  // Up took one row from the height, 17 to 16, and the upper left corner did not move.
  EXPECT_EQ(w.form->NormalBounds(), (Rect{3, 4, 16, 60}));
}

TEST(MoveSizeMode, ADragHoldsTheMouseAndKeysWait) {
  OneWindow w;
  MoveSizeMode& move = w.modes().move_size;
  // The cell where the window was grabbed is the reference for the drag: from (3, 20) to (5, 25)
  // is two rows and five columns, which takes the window from (3, 4) to (5, 9).
  move.StartDrag(w.app(), *w.form, false, 3, 20);  // grabbed by the title bar
  // Unlike a move by keyboard, a drag is not ended by Escape; the key is taken and the mouse still
  // holds the window.
  EXPECT_TRUE(move.HandleKey(w.app(), K(Key::Escape)));
  EXPECT_TRUE(move.Active());
  // Another button's press is taken as well, so it can't reach a control in the middle of the
  // drag.
  EXPECT_TRUE(move.HandleMouse(w.app(), M(MouseAction::Press, 9, 9, MouseButton::Right), false));
  EXPECT_TRUE(move.HandleMouse(w.app(), M(MouseAction::Drag, 5, 25), false));
  EXPECT_TRUE(move.HandleMouse(w.app(), M(MouseAction::Release, 5, 25), false));
  EXPECT_FALSE(move.Active());
  EXPECT_EQ(w.form->NormalBounds(), (Rect{5, 9, 17, 60}));

  // The window stands at (5, 9) by now, so its corner is 5 + 17 - 1 = 21 and 9 + 60 - 1 = 68.
  move.StartDrag(w.app(), *w.form, true, 21, 68);  // the lower-right corner
  move.LetGo(*w.form);
  EXPECT_FALSE(move.Active());
  EXPECT_FALSE(move.HandleMouse(w.app(), M(MouseAction::Drag, 22, 70), false));
}

TEST(MoveSizeMode, SizeStopsAtTheScreensEdgeWhereTheCornerCanBeReached) {
  OneWindow w;  // (3, 4) 17 x 60 on 25 x 80
  MoveSizeMode& move = w.modes().move_size;
  move.StartKeyboard(w.app(), *w.form, true);
  // Thirty steps either way are more than there is room for, so both sides run into the limit.
  for (int i = 0; i < 30; ++i) {
    move.HandleKey(w.app(), K(Key::Down));
    move.HandleKey(w.app(), K(Key::Right));
  }
  move.HandleKey(w.app(), K(Key::Enter));
  // The upper left corner stays at (3, 4), which leaves 25 - 3 = 22 rows and 80 - 4 = 76 columns.
  EXPECT_EQ(w.form->NormalBounds(), (Rect{3, 4, 22, 76}));
  // By the corner: dragged far past the edge, it stops there too.
  w.form->SetBounds(Rect{3, 4, 17, 60});
  move.StartDrag(w.app(), *w.form, true, 19, 63);
  move.HandleMouse(w.app(), M(MouseAction::Drag, 40, 200), false);
  move.HandleMouse(w.app(), M(MouseAction::Release, 40, 200), false);
  EXPECT_EQ(w.form->NormalBounds(), (Rect{3, 4, 22, 76}));
  // The status line takes the bottom row: the corner stops above it.
  w.app().ShowStatusLine(true);
  // The corner is grabbed where it stands and dragged nowhere. The drag applies the new limit all
  // the same, and 24 - 3 = 21 rows remain.
  move.StartDrag(w.app(), *w.form, true, 24, 79);
  move.HandleMouse(w.app(), M(MouseAction::Drag, 24, 79), false);
  move.HandleMouse(w.app(), M(MouseAction::Release, 24, 79), false);
  EXPECT_EQ(w.form->NormalBounds(), (Rect{3, 4, 21, 76}));
}

TEST(WindowMode, WindowKeysMenuBarAndAccessKeys) {
  OneWindow w;
  WindowMode& window = w.modes().window;
  // The cases run in order on the same window and their effects add up; the checks after the loop
  // see the focus and the click that Alt+W left.
  const struct {
    const char* name;
    KeyEvent key;
    bool handled;
  } cases[] = {
      {"a plain letter", C(U'o'), false},
      {"Enter", K(Key::Enter), false},
      {"Tab", K(Key::Tab), false},
      {"Alt with a letter nothing answers to", C(U'z', true), true},
      {"Alt with a control's access key", C(U'w', true), true},
      {"Ctrl+F9, not on this window", K(Key::F9, false, true), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(window.HandleKey(w.app(), c.key), c.handled) << c.name;
  EXPECT_EQ(w.form->FocusedControl(), &w.Get("cmdTwo"));  // Alt+W
  EXPECT_EQ(w.log, (std::vector<std::string>{"cmdTwo"}));
  // Ctrl+F9 was answered as handled but did nothing: the key is known, and the window does not
  // allow it.
  EXPECT_EQ(w.form->State(), WindowState::Normal);  // no minimize button

  EXPECT_TRUE(window.HandleKey(w.app(), K(Key::F10)));
  EXPECT_EQ(w.modes().menu.OpenTitleOf(*w.form), 0);
  // Closed by hand, since the next key goes straight to the window mode and would leave this menu
  // open.
  w.modes().menu.Close(w.app());
  EXPECT_TRUE(window.HandleKey(w.app(), C(U' ', true)));  // Alt+Space
  EXPECT_TRUE(w.modes().menu.IsOpen());
  w.modes().menu.Close(w.app());
  // Starts a move by keyboard, which takes all keys from then on, so it comes last.
  EXPECT_TRUE(window.HandleKey(w.app(), K(Key::F7, false, true)));  // Ctrl+F7: Move
  EXPECT_TRUE(w.modes().move_size.Moves(*w.form));
}

TEST(WindowMode, PressesOnTheFrameActAndTheClientAreaIsPassedOn) {
  OneWindow w;
  WindowMode& window = w.modes().window;
  // A press beside all windows is taken, so it can't be mistaken for one meant for a control.
  EXPECT_TRUE(window.HandleMouse(w.app(), M(MouseAction::Press, 0, 0), false));  // the desktop
  // False for the client area, which leaves the press, the wheel and the release to the modes for
  // controls.
  EXPECT_FALSE(window.HandleMouse(w.app(), M(MouseAction::Press, 7, 10), false));
  EXPECT_FALSE(window.HandleMouse(w.app(), M(MouseAction::WheelDown, 7, 10), false));
  EXPECT_FALSE(window.HandleMouse(w.app(), M(MouseAction::Release, 7, 10), false));
  EXPECT_TRUE(w.log.empty());

  EXPECT_TRUE(window.HandleMouse(w.app(), M(MouseAction::Press, 4, 7), false));  // " File "
  EXPECT_EQ(w.modes().menu.OpenTitleOf(*w.form), 0);
  // The press on the title opened the menu with the mouse held, so its release belongs to the
  // menu.
  EXPECT_TRUE(w.modes().menu.HandleMouse(w.app(), M(MouseAction::Release, 4, 7), false));
  w.modes().menu.Close(w.app());

  EXPECT_TRUE(window.HandleMouse(w.app(), M(MouseAction::Press, 3, 30), false));  // title bar
  // The press on the title bar is enough to start the move; no drag has come yet.
  EXPECT_TRUE(w.modes().move_size.Moves(*w.form));
}

TEST(WindowMode, AModalWindowDropsWhatIsMeantForAnother) {
  OneWindow w;
  // Stands on rows 10 to 17 and columns 40 to 69, so the cell (7, 30) used below is on cmdTwo in
  // frmMain and not on the dialog.
  w.h.Add(Window("frmDialog", "Dialog", {10, 40, 8, 30}));
  w.form->Get<CommandButton>("cmdOne").OnClick = [&w] { w.app().Load("frmDialog").ShowModal(); };
  w.h.screen->Key(Key::Enter);  // cmdOne shows the dialog
  // ShowModal runs its own loop inside the click on cmdOne, so these checks must be queued: code
  // after RunUntilIdle would not run until the dialog had gone.
  w.h.screen->Then([&w] {
    EXPECT_TRUE(w.modes().window.HandleMouse(w.app(), M(MouseAction::Press, 7, 30), false));
    EXPECT_TRUE(w.modes().focused.HandleMouse(w.app(), M(MouseAction::Press, 7, 30), false));
    // Both modes answered true, yet the focus did not move: taken means dropped here.
    EXPECT_NE(w.form->FocusedControl(), &w.Get("cmdTwo"));
    EXPECT_TRUE(w.modes().window.HandleMouse(w.app(), M(MouseAction::WheelUp, 7, 30), false));
    w.app().FindLoaded("frmDialog")->Unload();
  });
  w.h.screen->Key(Key::F2);  // the modal loop sees the unload when it looks again
  w.app().RunUntilIdle();
  EXPECT_FALSE(w.app().IsLoaded("frmDialog"));
}

// A terminal that sends Alt as the eighth bit gives Alt+f as U+00E6; where
// no text box takes it as text, it is Alt+f.
TEST(InputModes, AltSentAsTheEighthBitIsAltWhereNoTextBoxTakesIt) {
  // A case starts with the focus on cmdOne or in the text box, and names what was clicked, what
  // the box holds and what the screen shows at the end.
  struct Case {
    const char* name;
    bool in_the_text_box;
    std::vector<KeyEvent> keys;
    std::vector<std::string> log;
    std::string text;
    const char* shown = "Main";  // on the screen afterwards
  };
  // Alt adds 0x80 to the letter: f is 0x66 and comes as 0xE6, F is 0x46 and comes as 0xC6, h gives
  // 0xE8, o 0xEF and the space 0xA0. In the last case F10 has opened File, so the 0xE8 changes
  // over to Help instead of going into the text box, and Enter chooses About.
  const Case cases[] = {
      {"Alt+f, then q", false, {C(U'\u00e6'), C(U'q')}, {"mnuQuit"}, ""},
      {"Alt+Shift+F, then q", false, {C(U'\u00c6'), C(U'q')}, {"mnuQuit"}, ""},
      {"Alt+h, then Enter", false, {C(U'\u00e8'), K(Key::Enter)}, {"mnuAbout"}, ""},
      {"Alt+o, a button's access key", false, {C(U'\u00ef')}, {"cmdOne"}, ""},
      {"Alt+Space opens the window menu", false, {C(U'\u00a0')}, {}, "", "Next Window"},
      {"typed into the text box",
       true,
       {C(U'\u00e6'), C(U'\u00e8'), C(U'\u00a0')},
       {},
       "\u00e6\u00e8\u00a0"},
      {"an open menu takes it as Alt",
       true,
       {K(Key::F10), C(U'\u00e8'), K(Key::Enter)},
       {"mnuAbout"},
       ""},
  };
  for (const Case& c : cases) {
    // A new toolkit per case, since an open menu or typed text would carry over into the next.
    Harness h;
    std::vector<std::string> log;
    FormTable table = Window("frmMain", "Main", {3, 4, 17, 60}, BorderStyle::SizableSingle);
    table.controls = {Button("cmdOne", "&One", {1, 1, 3, 12}, 0),
                      ControlRow{.kind = ControlKind::TextBox,
                                 .name = "txtName",
                                 .rect = {5, 1, 3, 30},
                                 .tab_index = 1}};
    table.menus = {{.name = "mnuFile",
                    .caption = "&File",
                    .items = {{.name = "mnuOpen", .caption = "&Open"},
                              {.name = "mnuQuit", .caption = "&Quit"}}},
                   {.name = "mnuHelp",
                    .caption = "&Help",
                    .items = {{.name = "mnuAbout", .caption = "&About"}}}};
    h.Add(table, [&log](Form& f) {
      f.Get<CommandButton>("cmdOne").OnClick = [&log] { log.push_back("cmdOne"); };
      for (const char* name : {"mnuOpen", "mnuQuit", "mnuAbout"})
        f.Menu(name).OnClick = [&log, name] { log.push_back(name); };
    });
    Form& form = h.app->Load("frmMain");
    form.Show();
    // Otherwise cmdOne has the focus, being first in the tab order.
    if (c.in_the_text_box)
      form.ControlNamed("txtName").SetFocus();
    for (const KeyEvent& key : c.keys)
      h.screen->Push(key);
    h.app->RunUntilIdle();
    EXPECT_EQ(log, c.log) << c.name;
    // Checked in every case: a character taken as Alt must not turn up as text too.
    EXPECT_EQ(form.Get<TextBox>("txtName").Text(), c.text) << c.name;
    EXPECT_TRUE(h.screen->Find(c.shown).has_value()) << c.name << "\n" << h.screen->Dump();
  }
}

}  // namespace
}  // namespace toolkit
