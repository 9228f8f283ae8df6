// Repainting what changed: after every step of random sequences of keys,
// clicks, drags, resizes and calls on overlapping windows, the screen that
// the damaged rows made equals a composition of the whole screen from
// nothing, cell by cell, and the cursor stands where it would.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "toolkit/application_state.h"

namespace toolkit {
namespace {

using testing::Button;
using testing::Harness;
using testing::LabelTable;
using testing::Window;

// Wide glyphs and combining marks, whose halves must come out whole.
const char* const kTexts[] = {
    "plain words on a line",
    "\xe8\xaa\x9e\xe8\xaa\x9e wide \xe8\xaa\x9e and cafe\xcc\x81 marks",
    "\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2\xe5\xad"
    "\x97"
    "\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2\xe5\xad\x97",
    "line one\nline two\nline three\nline four\nline five\nline six\nline seven",
    "",
};

// Starts with the text of wide glyphs and a combining mark, so that glyphs which can be cut in
// half are in the box before the first step runs.
ControlRow TextBoxRow(std::string name, Rect rect, int tab_index) {
  return ControlRow{.kind = ControlKind::TextBox,
                    .name = std::move(name),
                    .text = kTexts[1],
                    .rect = rect,
                    .tab_index = tab_index,
                    .multiline = true,
                    .vscroll = true};
}

// One random run: three overlapping windows, the generator that drives them, and the first
// difference found. The event procedures and the queued steps capture this, so a Scene must stay
// where it was built and not be copied or moved.
struct Scene {
  Harness h;
  // Serves both the picks made while the script is queued and those made later by event procedures
  // and calls. One more Pick anywhere shifts all that follow, and a seed then gives a different
  // run.
  std::mt19937 random;
  // Counted as the steps are played, not as they are queued, so a failure names the step that was
  // on the screen; the first is 1.
  int step = 0;
  // Goes on counting after a failure, so it tells how many steps were played, not how many
  // matched.
  int checks = 0;
  // Empty as long as every comparison has matched.
  std::string failure;
  std::string last;  // what the step did, for the failure message

  // Registers the windows without loading any. The functions given to Add run again for each new
  // instance, which matters for the dialog: its OK button unloads it, and the next Load needs its
  // procedures bound anew.
  Scene(unsigned seed, bool colours) : h(Size{25, 80}, colours), random(seed) {
    FormTable main =
        Window("frmMain", "&Main \xe8\xaa\x9e", Rect{1, 2, 18, 60}, BorderStyle::SizableDouble);
    main.min_button = true;
    main.max_button = true;
    // The letters t, s, d and c of the entries are among those RandomStep types, and f and e of
    // the titles are the ones it sends with Alt, so random keys do get into the menus and choose
    // from them.
    main.menus = {
        MenuRow{.name = "mnuFile",
                .caption = "&File",
                .items = {MenuRow{.name = "mnuText", .caption = "&Text"},
                          MenuRow{.name = "mnuStatus", .caption = "&Status line"},
                          MenuRow{.name = "mnuDialog", .caption = "&Dialog"}}},
        MenuRow{.name = "mnuEdit",
                .caption = "&Edit",
                .items = {MenuRow{.name = "mnuCaption", .caption = "&Caption"}}},
    };
    // The label on rows 5 to 8 stands beside the text box on rows 5 to 11, so a change to either
    // one repaints rows that the other shares.
    main.controls = {
        Button("cmdOne", "&One", Rect{1, 2, 3, 12}, 1),
        Button("cmdTwo", "T&wo \xe8\xaa\x9e", Rect{1, 16, 3, 12}, 2),
        Button("cmdHide", "&Hide", Rect{1, 30, 3, 12}, 3),
        TextBoxRow("txtBody", Rect{5, 2, 7, 40}, 4),
        LabelTable("lblNote", "A note \xe8\xaa\x9e\xe8\xaa\x9e that wraps at its width",
                   Rect{5, 44, 4, 12}, Align::Center),
    };
    h.Add(main, [this](Form& f) {
      f.Get<CommandButton>("cmdOne").OnClick = [this, &f] {
        f.Get<Label>("lblNote").SetCaption(kTexts[Pick(5)]);
      };
      f.Get<CommandButton>("cmdTwo").OnClick = [this, &f] {
        f.Get<TextBox>("txtBody").SetText(kTexts[Pick(5)]);
      };
      f.Get<CommandButton>("cmdHide").OnClick = [&f] {
        Control& two = f.Get<CommandButton>("cmdTwo");
        two.SetVisible(!two.Visible());
      };
      f.Menu("mnuText").OnClick = [this, &f] {
        f.Get<TextBox>("txtBody").SetText(kTexts[Pick(5)]);
      };
      f.Menu("mnuStatus").OnClick = [this] { h.app->ShowStatusLine(!h.app->HasStatusLine()); };
      f.Menu("mnuDialog").OnClick = [this] { h.app->Load("frmDialog").ShowModal(); };
      f.Menu("mnuCaption").OnClick = [this, &f] {
        // The two captions differ in width: "Main" takes 4 cells, the other 2 + 5 = 7. Going back
        // to the short one must paint over the three cells left behind.
        f.SetCaption(Pick(2) ? "Main" : "\xe6\xbc\xa2 Main");
        f.Menu("mnuEdit").SetCaption(Pick(2) ? "&Edit" : "&Edit \xe8\xaa\x9e");
      };
      // The procedure hides the window rather than unloading it; cmdShow or call 0 of Call can
      // bring it back.
      f.OnClose = [&f] { f.Hide(); };
    });

    // Covers rows 8 to 19 and columns 30 to 65, while frmMain has rows 1 to 18 and columns 2 to
    // 61. They overlap on rows 8 to 18, so changes in one happen under or over the other.
    FormTable tools = Window("frmTools", "Tools", Rect{8, 30, 12, 36}, BorderStyle::SizableSingle);
    tools.max_button = true;
    tools.min_button = true;
    tools.controls = {
        Button("cmdEnable", "&Enable", Rect{1, 1, 3, 14}, 1),
        Button("cmdShow", "&Show main", Rect{1, 17, 3, 14}, 2),
        TextBoxRow("txtSide", Rect{5, 1, 4, 22}, 3),
        Button("cmdAsk", "&Ask", Rect{5, 24, 3, 8}, 4),
    };
    h.Add(tools, [this](Form& f) {
      // Changes the other window while this one was clicked: a button and a menu title of frmMain
      // must be repainted without painting over the parts of frmTools in front.
      f.Get<CommandButton>("cmdEnable").OnClick = [this] {
        Form& main = h.app->Load("frmMain");
        Control& one = main.Get<CommandButton>("cmdOne");
        one.SetEnabled(!one.Enabled());
        main.Menu("mnuEdit").SetEnabled(!main.Menu("mnuEdit").Enabled());
      };
      f.Get<CommandButton>("cmdShow").OnClick = [this] { h.app->Load("frmMain").Show(); };
      f.Get<CommandButton>("cmdAsk").OnClick = [this] { h.app->Load("frmDialog").ShowModal(); };
      f.OnClose = [&f] { f.Hide(); };
    });

    FormTable dialog =
        Window("frmDialog", "A dialog", Rect{6, 20, 8, 30}, BorderStyle::FixedDouble);
    dialog.control_box = false;
    dialog.controls = {
        LabelTable("lblAsk", "Shown over the others", Rect{0, 1, 2, 26}, Align::Left),
        Button("cmdOK", "OK", Rect{3, 8, 3, 12}, 1),
    };
    h.Add(dialog, [](Form& f) {
      f.Get<CommandButton>("cmdOK").OnClick = [&f] { f.Unload(); };
      // Escape hides the dialog where OK unloads it, so a modal window can go away in both ways
      // during a run.
      f.OnKey = [&f](const KeyEvent& key) {
        if (key.key != Key::Escape)
          return false;
        f.Hide();
        return true;
      };
    });
    h.app->ShowStatusLine(true);
  }

  // Gives 0 to n - 1, so Pick(24) is 0 to 23. n must be at least 1, because the distribution is
  // undefined when its upper bound is below its lower one; sizes therefore go through std::max
  // first. The standard does not fix which numbers come out, so a seed repeats its run with the
  // same standard library.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  // The screen as shown against the whole composition; the first cell that
  // differs is kept for the failure message.
  void Check() {
    ++checks;
    // Keeps the first difference; the later ones may merely follow from it.
    if (!failure.empty())
      return;
    Application& app = *h.app;
    // A change made by a call between events shows at the next paint, which
    // every event brings (a menu item's caption asks for none itself).
    app.PaintNow();
    const CellBuffer whole = ComposeScreen(app);
    const CellBuffer& shown = h.screen->Frame();
    std::ostringstream out;
    // Compared before the cells, because the loops below index both buffers by the size of the
    // whole composition and would read outside a smaller screen.
    if (whole.size() != shown.size()) {
      out << "size " << shown.size().rows << "x" << shown.size().cols << " against "
          << whole.size().rows << "x" << whole.size().cols;
    } else {
      // The break further down leaves the column loop alone; the test of out is what ends the rows
      // once a difference has been written.
      for (int row = 0; row < whole.size().rows && out.str().empty(); ++row) {
        for (int col = 0; col < whole.size().cols; ++col) {
          if (!(whole.at(row, col) == shown.at(row, col))) {
            // std::hex stays set on the stream, hence std::dec before the colours. The braces turn
            // a colour into an int, so that it prints as a number and not as a character. The
            // right half of a wide glyph is a cell of its own, marked as a continuation.
            auto describe = [&](const Cell& cell) {
              out << "U+" << std::hex << static_cast<unsigned>(cell.glyph) << std::dec << " in "
                  << int{cell.fg} << " on " << int{cell.bg} << (cell.reverse ? " reversed" : "")
                  << (cell.continuation ? " (right half)" : "");
            };
            out << "cell " << row << "," << col << " shows ";
            describe(shown.at(row, col));
            out << " where ";
            describe(whole.at(row, col));
            out << " belongs";
            break;
          }
        }
      }
    }
    // The cursor is looked at when the cells agree, so a message speaks of one thing at a time.
    if (out.str().empty() && TextCursor(app) != h.screen->PlacedCursor())
      out << "the cursor stands elsewhere";
    if (!out.str().empty())
      failure = "step " + std::to_string(step) + " (" + last + "): " + out.str() + "\n" +
                h.screen->Dump();
  }

  // Queues one step as three entries: a note of what comes, the input or call itself, and the
  // comparison. Nothing is played here; the test queues all its steps first and then runs the
  // loop. The kind of step and its cell are therefore picked before any window has reacted.
  void RandomStep() {
    VirtualBackend& s = *h.screen;
    const Size size = s.ScreenSize();
    const int row = Pick(std::max(size.rows, 1));
    const int col = Pick(std::max(size.cols, 1));
    // The weights lie in the case labels: Tab has 3 of the 24 numbers, a click 3, and the numbers
    // 18 to 23 fall to default, so a quarter of the steps are calls.
    const int what = Pick(24);
    // Set by a queued entry, because an assignment made here would leave the text of the final
    // step in place for the whole run. Call adds its own number to it.
    s.Then([this, what, row, col] {
      last =
          "case " + std::to_string(what) + " at " + std::to_string(row) + "," + std::to_string(col);
    });
    switch (what) {
      case 0:
      case 1:
      case 2:
        s.Key(Key::Tab);
        break;
      case 3:
        s.Key(Key::BackTab);
        break;
      case 4: {
        const Key keys[] = {Key::Up,        Key::Down,   Key::Left,     Key::Right, Key::Home,
                            Key::End,       Key::PageUp, Key::PageDown, Key::Enter, Key::Escape,
                            Key::Backspace, Key::Delete, Key::Insert};
        // 13 is the number of keys in the table above and must change with it; the other tables
        // here are indexed in the same way.
        s.Key(keys[Pick(13)]);
        break;
      }
      case 5: {
        // Text, and the letters of the menus' entries.
        const char* const typed[] = {"x", "\xe8\xaa\x9e", "s", "d", "t", "c", "o", "w"};
        s.Type(typed[Pick(8)]);
      } break;
      case 6:
        s.Key(Pick(2) ? Key::F9 : Key::F10);
        break;
      case 7:
        s.Alt(Pick(3) == 0 ? U'e' : U'f');
        break;
      case 8:
        s.Char(U' ', true);  // Alt+Space: the window menu
        break;
      case 9: {
        const Key keys[] = {Key::F4, Key::F5, Key::F6, Key::F7, Key::F8, Key::F9, Key::F10};
        s.Key(keys[Pick(7)], false, true);
        break;
      }
      case 10:
      case 11:
      case 12:
        s.Click(row, col);
        break;
      case 13:
        s.DoubleClick(row, col);
        break;
      case 14:
      case 15: {
        // Title bars and corners are where drags move and size windows.
        const int from_row = Pick(3) == 0 ? row : Pick(2) ? 1 : 8;
        // Rows 1 and 8 are where the title bars of frmMain and frmTools stand at first. Each is
        // the starting row a third of the time, and a random row is used for the remaining third.
        s.Drag(from_row, col, Pick(std::max(size.rows, 1)), Pick(std::max(size.cols, 1)));
        break;
      }
      case 16:
        s.Mouse(Pick(2) ? MouseAction::WheelUp : MouseAction::WheelDown, row, col,
                MouseButton::None);
        break;
      case 17:
        // A resize comes in one of four turns of one case in 24, that is once in 96 steps, or two
        // to three times in a run of 250.
        if (Pick(4) == 0) {
          // The smallest screen, 12 x 40, is smaller than frmMain with its 18 x 60, so windows
          // also have to be cut at the screen's edges.
          const Size sizes[] = {{25, 80}, {24, 80}, {30, 100}, {12, 40}};
          s.Resize(sizes[Pick(4)]);
        } else {
          s.Key(Key::Enter);
        }
        break;
      default:
        // Queued like the input, so that the call meets the windows as the earlier steps have left
        // them.
        s.Then([this] { Call(); });
        break;
    }
    // A separate entry behind the input, so that the input has been handled when the screen is
    // compared. With a modal dialog open, the entries are played inside its loop.
    s.Then([this] {
      ++step;
      Check();
    });
  }

  // The calls a program makes from its procedures, between events.
  void Call() {
    Application& app = *h.app;
    Form& main = app.Load("frmMain");
    Form& tools = app.Load("frmTools");
    const int what = Pick(10);
    // Gives messages such as "case 20 at 3,7, call 4".
    last += ", call " + std::to_string(what);
    switch (what) {
      case 0:
        (Pick(2) ? main : tools).Show();
        break;
      case 1:
        // Acts in one of three turns, so that windows are hidden less often than case 0 shows them
        // and the screen rarely stays empty.
        if (Pick(3) == 0)
          (Pick(2) ? main : tools).Hide();
        break;
      case 2:
        main.Get<TextBox>("txtBody").SetText(kTexts[Pick(5)]);
        break;
      case 3:
        // Moves the cursor and leaves the text alone, which tries the comparison of cursors in
        // Check.
        tools.Get<TextBox>("txtSide").SetCursorOffset(Pick(20));
        break;
      case 4:
        main.Get<CommandButton>("cmdOne").SetCaption(Pick(2) ? "&One" : "\xe8\xaa\x9e&1");
        break;
      case 5:
        tools.SetCaption(Pick(2) ? "Tools" : "Tools \xe8\xaa\x9e\xe8\xaa\x9e");
        break;
      case 6:
        // Kept to the normal state, as the window may be minimized or maximized by then. The
        // column goes up to 19 and the width up to 69, and 19 + 69 = 88 reaches past a screen of
        // 80 columns.
        if (main.State() == WindowState::Normal)
          main.SetBounds(Rect{Pick(6), Pick(20), 10 + Pick(10), 40 + Pick(30)});
        break;
      case 7:
        // Disabled in one of four turns, so that the File menu can be opened most of the time.
        main.Menu("mnuFile").SetEnabled(Pick(4) != 0);
        break;
      case 8:
        main.Get<CommandButton>("cmdHide").SetFocus();
        break;
      default:
        app.Load("frmMain").Get<Label>("lblNote").SetVisible(Pick(2) != 0);
        break;
    }
  }
};

// Plays 32 runs of 250 steps. Seeds 1 to 24 have colours and 25 to 32 have none. A failing seed
// can be run again by itself, as nothing is carried from one Scene to the next.
TEST(Damage, RandomStepsShowWhatAWholeCompositionShows) {
  // The last seeds on a terminal without colours: reverse video marks the
  // focus and the highlight there.
  for (unsigned seed = 1; seed <= 32; ++seed) {
    Scene scene(seed, seed <= 24);
    scene.h.app->Load("frmMain").Show();
    scene.h.app->Load("frmTools").Show();
    for (int i = 0; i < 250; ++i)
      scene.RandomStep();
    // The comparisons are entries of the script, so all 250 have been made even when the loop ends
    // by this exception.
    try {
      scene.h.app->RunUntilIdle();
    } catch (const InputExhausted&) {
      // A modal dialog still open when the script ran out.
    }
    // Stops at the first bad seed. The count after it catches a script that was not played to its
    // end, which would otherwise pass with an empty failure.
    ASSERT_EQ(scene.failure, "") << "seed " << seed;
    EXPECT_EQ(scene.checks, 250) << "seed " << seed;
  }
}

TEST(Damage, ATabComposesAndSendsOnlyTheRowsOfTheTwoButtonsAndTheStatusLine) {
  Harness h;
  FormTable table = Window("frmMain", "Main", Rect{1, 2, 20, 60});
  table.controls = {
      Button("cmdOne", "&One", Rect{1, 2, 3, 12}, 1),
      Button("cmdTwo", "&Two", Rect{10, 16, 3, 12}, 2),
      LabelTable("lblNote", "A label between them", Rect{6, 2, 1, 30}, Align::Left),
  };
  h.Add(table);
  h.app->ShowStatusLine(true);
  h.app->Load("frmMain").Show();
  h.app->RunUntilIdle();
  // Taken after the first painting, so that the Tab alone accounts for any difference.
  const int whole = h.screen->WholePresentCount();
  const std::string label_row = h.screen->Row(9);

  h.screen->Key(Key::Tab);
  h.app->RunUntilIdle();
  // The client area starts at row 2: the buttons' captions are on rows 4
  // and 13, the status line on row 24.
  EXPECT_EQ(h.screen->WholePresentCount(), whole);
  // The client area begins at row 2, so cmdOne has rows 2 + 1 = 3 to 5 with its caption on 4, and
  // cmdTwo has rows 12 to 14 with its caption on 13. The rows above and below the captions are not
  // sent, as the focus changes nothing there.
  std::vector<int> rows;
  for (const RowSpan& span : h.screen->LastChanges())
    rows.push_back(span.row);
  EXPECT_EQ(rows, (std::vector<int>{4, 13, 24}));
  EXPECT_EQ(h.screen->Row(9), label_row);
  EXPECT_EQ(ComposeScreen(*h.app), h.screen->Frame());
}

TEST(Damage, AResizeAndAWholeRepaintSendTheWholeFrame) {
  Harness h;
  h.Add(Window("frmMain", "Main", Rect{1, 2, 10, 40}));
  h.app->Load("frmMain").Show();
  h.app->RunUntilIdle();
  const int whole = h.screen->WholePresentCount();
  h.screen->Resize(Size{30, 90});
  h.app->RunUntilIdle();
  EXPECT_EQ(h.screen->WholePresentCount(), whole + 1);
  EXPECT_EQ(ComposeScreen(*h.app), h.screen->Frame());
  // No loop runs between these calls and the comparison, so the new caption must be on the screen
  // when SetCaption returns.
  h.app->Invalidate();
  h.app->Load("frmMain").SetCaption("Other");
  EXPECT_EQ(ComposeScreen(*h.app), h.screen->Frame());
}

}  // namespace
}  // namespace toolkit
