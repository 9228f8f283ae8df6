// Windows and their controls as the screen shows them: caption, buttons,
// labels, focus and Tab order.
#include <gtest/gtest.h>

#include "harness.h"

namespace toolkit {
namespace {

using testing::Button;
using testing::Harness;
using testing::LabelTable;
using testing::Window;

// frmNewFile's window and label, with a button and a text box.
FormTable NewFileLike() {
  // The window's corner is at (3, 15) and its frame one cell thick, so tests add client positions
  // to (4, 16). The OK button has the lowest tab index and gets the focus first; the "&" makes C
  // the access key of Cancel.
  FormTable table =
      Window("frmNewFile", "Choose Quote File", {3, 15, 17, 42}, BorderStyle::SizableSingle);
  table.min_button = true;
  table.max_button = true;
  table.controls = {
      Button("btnNewFileOK", "OK", {6, 5, 3, 12}, 1),
      Button("NewFileCancel", "&Cancel", {9, 5, 3, 12}, 2),
      LabelTable("Label1", "Pick New Quote Data File then Click 'OK'", {2, 4, 4, 12}, Align::Center,
                 3),
      ControlRow{.kind = ControlKind::TextBox,
                 .name = "txtNewFileName",
                 .rect = {1, 19, 3, 16},
                 .tab_index = 4},
  };
  return table;
}

TEST(WindowFrame, CaptionIsCentredInTheTopRow) {
  Harness h;
  FormTable table = Window("frmAbout", "&About", {3, 15, 15, 38}, BorderStyle::FixedDouble);
  table.control_box = false;
  h.Add(table);
  h.app->Load("frmAbout").Show();
  // "About" (5 cells) in 38: floor(33 / 2) = 16 cells in, the "&" not drawn.
  EXPECT_EQ(h.screen->Text(3, 15 + 16, 5), "About");
  // The blank just before the caption pins its start: one cell further left and this would be the
  // "A".
  EXPECT_EQ(h.screen->Text(3, 15 + 15, 1), " ");
  EXPECT_FALSE(h.screen->Find("&").has_value());
  // The double border's upper left corner.
  EXPECT_EQ(h.screen->CellAt(3, 15).glyph, U'\u2554');
}

// The window covers columns 15 to 56. The control box fills 16 to 18, right after the corner; the
// two buttons fill 50 to 55, right before the other corner.
TEST(WindowFrame, ControlBoxAndMinMaxButtons) {
  Harness h;
  h.Add(NewFileLike());
  h.app->Load("frmNewFile").Show();
  const std::string top = h.screen->Text(3, 15, 42);
  EXPECT_EQ(h.screen->Text(3, 16, 3), "[\u25A0]");
  EXPECT_EQ(h.screen->Text(3, 15 + 42 - 7, 6), "[\u25BC][\u25B2]");
  EXPECT_NE(top.find("Choose Quote File"), std::string::npos) << top;
}

// Lines break between words once the next word would pass 12 cells: "Pick New Quote" needs 14, so
// "Quote" moves down.
TEST(Label, CentredLinesOfTheNewFileLabel) {
  Harness h;
  h.Add(NewFileLike());
  h.app->Load("frmNewFile").Show();
  // Client area at (4, 16); the label at (2, 4) in it, 12 wide.
  const int top = 4 + 2;
  const int left = 16 + 4;
  const std::pair<const char*, int> lines[] = {
      {"Pick New", 2}, {"Quote Data", 1}, {"File then", 1}, {"Click 'OK'", 1}};
  // An odd remainder goes to the right: "File then" has 9 letters and spaces, leaving 3 cells, 1
  // before it and 2 after. Comparing all 12 cells checks the padding too.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(h.screen->Text(top + i, left, 12),
              std::string(lines[i].second, ' ') + lines[i].first +
                  std::string(12 - lines[i].second - std::string(lines[i].first).size(), ' '))
        << i;
  }
}

// "Version 1.20" takes 12 of the 28 cells. The other 16 go after it, before it, or 8 to each side.
TEST(Label, AlignmentLeftRightCentre) {
  struct Case {
    Align align;
    const char* row;
  };
  const Case cases[] = {
      {Align::Left, "Version 1.20                "},
      {Align::Right, "                Version 1.20"},
      {Align::Center, "        Version 1.20        "},
  };
  for (const Case& c : cases) {
    // A new harness for each case, because registering the same window name twice in one
    // application throws.
    Harness h;
    FormTable table = Window("frmAbout", "About", {3, 15, 15, 38}, BorderStyle::FixedDouble);
    table.controls = {LabelTable("Label2", "Version 1.20", {3, 3, 1, 28}, c.align)};
    h.Add(table);
    h.app->Load("frmAbout").Show();
    EXPECT_EQ(h.screen->Text(4 + 3, 16 + 3, 28), c.row);
  }
}

// The access key does two things: it runs the click procedure and moves the focus to the button,
// which started on OK.
TEST(CommandButton, CaptionCentredInAFrameAndAccessKey) {
  Harness h;
  int cancels = 0;
  h.Add(NewFileLike(),
        [&](Form& f) { f.Get<CommandButton>("NewFileCancel").OnClick = [&] { ++cancels; }; });
  h.app->Load("frmNewFile").Show();
  // "Cancel" in the 10 inner cells starts 2 in; the button at client (9, 5).
  EXPECT_EQ(h.screen->Text(4 + 9, 16 + 5, 12),
            "\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510");
  EXPECT_EQ(h.screen->Text(4 + 10, 16 + 5, 12), "\u2502  Cancel  \u2502");
  // A lower-case c matches the "C" marked in "&Cancel".
  h.screen->Alt(U'c');
  h.app->RunUntilIdle();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(h.app->Load("frmNewFile").FocusedControl()->Name(), "NewFileCancel");
}

// Enter, the space bar and a full mouse click make the three. The button covers rows 10 to 12 and
// columns 21 to 32, so the press at (11, 24) hits it, while the release at (5, 17) lies outside
// and adds no fourth.
TEST(CommandButton, EnterSpaceAndClickPressIt) {
  Harness h;
  int clicks = 0;
  h.Add(NewFileLike(),
        [&](Form& f) { f.Get<CommandButton>("btnNewFileOK").OnClick = [&] { ++clicks; }; });
  h.app->Load("frmNewFile").Show();
  h.screen->Key(Key::Enter);  // the first tab stop has the focus
  h.screen->Char(U' ');
  h.screen->Click(4 + 7, 16 + 8);
  // A press on the button released elsewhere is no click.
  h.screen->Mouse(MouseAction::Press, 4 + 7, 16 + 8);
  h.screen->Mouse(MouseAction::Release, 4 + 1, 16 + 1);
  h.app->RunUntilIdle();
  EXPECT_EQ(clicks, 3);
}

// Two of the four controls are passed over: Text1 because it is no tab stop and cmdHidden because
// it is invisible. Tab therefore wraps from cmdEnough back to cmdAnother.
TEST(Focus, TabAndShiftTabFollowTheTabOrderOverTabStops) {
  Harness h;
  FormTable table = Window("frmQuote", "", {3, 4, 17, 74}, BorderStyle::SizableSingle);
  table.controls = {
      ControlRow{.kind = ControlKind::TextBox,
                 .name = "Text1",
                 .rect = {1, 1, 10, 69},
                 .tab_index = 2,
                 .tab_stop = false,
                 .multiline = true,
                 .vscroll = true},
      Button("cmdAnother", "Another One...", {11, 11, 3, 17}, 0),
      Button("cmdEnough", "That's Enough", {11, 40, 3, 17}, 1),
      Button("cmdHidden", "Hidden", {0, 0, 1, 8}, 3),
  };
  table.controls[3].visible = false;
  h.Add(table);
  Form& form = h.app->Load("frmQuote");
  form.Show();
  std::vector<std::string> seen;
  // Queued with Then, this runs after the key before it has been handled, so each entry is the
  // focus that key produced. The direct call records the focus right after Show.
  auto record = [&] { seen.push_back(form.FocusedControl()->Name()); };
  record();
  for (int i = 0; i < 3; ++i) {
    h.screen->Key(Key::Tab);
    h.screen->Then(record);
  }
  h.screen->Key(Key::BackTab);
  h.screen->Then(record);
  h.app->RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"cmdAnother", "cmdEnough", "cmdAnother", "cmdEnough",
                                            "cmdAnother"}));
  // A click gives the focus to a text box that is no tab stop.
  h.screen->Click(5 + 2, 5 + 3);
  h.app->RunUntilIdle();
  EXPECT_EQ(form.FocusedControl()->Name(), "Text1");
  // The focused text box makes the screen show a cursor.
  ASSERT_TRUE(h.screen->Cursor().has_value());
}

// With colours the focused button has background 0 and foreground 7, against a background of 7 on
// the other. Without them the reverse attribute has to carry the difference alone.
TEST(Focus, MarkedByColourOrByReverseVideo) {
  for (const bool colours : {true, false}) {
    Harness h({25, 80}, colours);
    h.Add(NewFileLike());
    h.app->Load("frmNewFile").Show();
    // The caption is centred in the 10 inner cells, which start at column 22: "OK" leaves 8, so it
    // begins 4 in, at 26. "Cancel" leaves 4 and begins at 24.
    const Cell& focused = h.screen->CellAt(4 + 7, 16 + 10);    // "OK" on the focused button
    const Cell& unfocused = h.screen->CellAt(4 + 10, 16 + 8);  // "C" of Cancel
    EXPECT_EQ(focused.glyph, U'O');
    if (colours) {
      EXPECT_EQ(focused.bg, 0);
      EXPECT_EQ(focused.fg, 7);
      EXPECT_FALSE(focused.reverse);
      EXPECT_EQ(unfocused.bg, 7);
    } else {
      EXPECT_TRUE(focused.reverse);
      EXPECT_FALSE(unfocused.reverse);
    }
  }
}

// A click procedure holds up the event loop while it runs, so progress would stay unseen if
// painting waited for the loop. The screen is therefore read inside the procedure, straight after
// each change.
TEST(Painting, CaptionAndVisibilityChangesShowBeforeTheProcedureReturns) {
  Harness h;
  FormTable table =
      Window("frmConvert", "Convert to Binary", {3, 15, 15, 38}, BorderStyle::FixedDouble);
  table.controls = {
      Button("cmdConvert", "Convert", {2, 20, 3, 12}, 0),
      LabelTable("lblProgress", "", {10, 20, 1, 12}, Align::Left, 1),
  };
  // Starts hidden, so the first reading also depends on SetVisible having taken effect.
  table.controls[1].visible = false;
  std::vector<std::string> seen;
  h.Add(table, [&](Form& f) {
    f.Get<CommandButton>("cmdConvert").OnClick = [&f, &seen, &h] {
      auto& label = f.Get<Label>("lblProgress");
      label.SetVisible(true);
      for (int p : {0, 50, 100}) {
        label.SetCaption(" " + std::to_string(p) + "%");
        // The whole width of 12 is read, so a leftover from a longer or earlier caption would show
        // up as a difference.
        seen.push_back(h.screen->Text(4 + 10, 16 + 20, 12));
      }
      label.SetVisible(false);
      // Hiding the label must clear its cells at once, not just stop later painting.
      seen.push_back(h.screen->Text(4 + 10, 16 + 20, 12));
      f.SetCaption("Done");
      seen.push_back(h.screen->Find("Done") ? "caption" : "none");
    };
  });
  h.app->Load("frmConvert").Show();
  h.screen->Key(Key::Enter);
  h.app->RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{" 0%         ", " 50%        ", " 100%       ",
                                            "            ", "caption"}));
}

TEST(Painting, TheSameCaptionAgainPaintsNothingBeforeTheProcedureEnds) {
  Harness h;
  FormTable table = Window("frmMain", "Main", {3, 15, 15, 38});
  table.controls = {Button("cmdGo", "Go", {2, 2, 3, 12}, 0),
                    Button("cmdStop", "Stop", {2, 20, 3, 12}, 1)};
  h.Add(table, [&h](Form& f) {
    f.Get<CommandButton>("cmdGo").OnClick = [&f, &h] {
      // A change that any paint now would send: the focus moves.
      f.Get<CommandButton>("cmdStop").SetFocus();
      // Taken after the focus has moved, so the count covers whatever SetFocus itself may have
      // sent.
      const int before = h.screen->PresentCount();
      f.SetCaption("Main");
      EXPECT_EQ(h.screen->PresentCount(), before);
      f.SetCaption("Other");
      // One caption change sends one frame.
      EXPECT_EQ(h.screen->PresentCount(), before + 1);
      EXPECT_TRUE(h.screen->Find("Other").has_value());
    };
  });
  h.app->Load("frmMain").Show();
  h.app->RunUntilIdle();
  h.screen->Key(Key::Enter);
  h.app->RunUntilIdle();
  // The expectations above sit inside the click procedure and would pass unnoticed if it never
  // ran; finding "Other" here proves that it did.
  EXPECT_TRUE(h.screen->Find("Other").has_value());
}

// The frame grows from 25 by 80 to 30 by 100 cells, and the window must be drawn into the new one
// without any change of its own.
TEST(Painting, ResizeRepaintsTheWholeScreen) {
  Harness h({25, 80});
  h.Add(NewFileLike());
  h.app->Load("frmNewFile").Show();
  h.screen->Resize(Size{30, 100});
  h.app->RunUntilIdle();
  EXPECT_EQ(h.screen->Frame().size(), (Size{30, 100}));
  EXPECT_TRUE(h.screen->Find("Choose Quote File").has_value());
}

// Handling a key does not by itself send a frame. F1 leaves the cells as they were and the count
// stays; Tab moves the focus mark and adds exactly one.
TEST(Painting, AnUnchangedScreenIsNotSentAgain) {
  Harness h;
  h.Add(NewFileLike());
  h.app->Load("frmNewFile").Show();
  // Read straight after Show with no loop run in between, so this relies on Show having painted
  // already.
  const int before = h.screen->PresentCount();
  h.screen->Key(Key::F1);  // a key that changes nothing
  h.app->RunUntilIdle();
  EXPECT_EQ(h.screen->PresentCount(), before);
  h.screen->Key(Key::Tab);
  h.app->RunUntilIdle();
  EXPECT_EQ(h.screen->PresentCount(), before + 1);
}

}  // namespace
}  // namespace toolkit
