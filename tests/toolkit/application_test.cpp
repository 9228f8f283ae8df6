// The lifecycle: load, implicit load, show, modal show, unload, the end
// statement and the event loop.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/failure.h"

// The windows' modules, as their failure reports name them.
constexpr platform::Module kConvertModule{0x0004, "CONVERT"};

namespace toolkit {
namespace {

using testing::Button;
using testing::Harness;
using testing::Window;

// Rectangles are row, column, height, width. cmdAnother has tab index 0 and so holds the focus
// after Show: Enter presses it, and one Tab leads to cmdEnough. Tests look for the caption "Main"
// to tell whether the window is painted.
FormTable MainTable() {
  FormTable table = Window("frmQuote", "Main", {3, 4, 17, 74}, BorderStyle::SizableSingle);
  table.controls = {Button("cmdAnother", "Another One...", {11, 11, 3, 17}, 0),
                    Button("cmdEnough", "That's Enough", {11, 40, 3, 17}, 1)};
  return table;
}

// The button's tab index of 1 puts it after the list, so a test needs one Tab before Enter presses
// OK.
FormTable ListTable() {
  FormTable table = Window("frmNewFile", "Choose Quote File", {3, 15, 17, 42});
  table.controls = {ControlRow{.kind = ControlKind::FileListBox,
                               .name = "FileList",
                               .text = "*.DAT",
                               .rect = {4, 19, 10, 16}},
                    Button("btnNewFileOK", "OK", {6, 5, 3, 12}, 1)};
  return table;
}

// The single button has the focus as soon as the window shows, so Enter alone presses it.
FormTable AboutTable() {
  FormTable table = Window("frmAbout", "About", {5, 20, 9, 30}, BorderStyle::FixedDouble);
  table.control_box = false;
  table.controls = {Button("cmdOK", "OK", {3, 8, 3, 12}, 0)};
  return table;
}

// Screen cells of the buttons above.
constexpr int kAnotherRow = 5 + 12, kAnotherCol = 5 + 15;
// The window at (5, 20) has a frame one cell thick, so its client area starts at (6, 21). The
// button covers client rows 3 to 5 and columns 8 to 19; (4, 12) lies inside it, which is screen
// cell (10, 33).
constexpr int kOkRow = 6 + 4, kOkCol = 21 + 12;

// Asking for a control by name loads the window that holds it. The third argument of Add is the
// load procedure, and counting its runs shows how many instances were made.
TEST(Lifecycle, ImplicitLoadRunsTheLoadProcedureOnce) {
  Harness h;
  int loads = 0;
  h.Add(ListTable(), {}, [&](Form&) { ++loads; });
  EXPECT_FALSE(h.app->IsLoaded("frmNewFile"));
  FileListBox& list = h.app->ControlByName<FileListBox>("FILELIST");
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(h.app->IsLoaded("FRMNEWFILE"));
  // An implicit load leaves the window hidden; showing it takes a separate call.
  EXPECT_FALSE(list.form().Visible());
  EXPECT_EQ(&h.app->ControlByName<FileListBox>("filelist"), &list);
  // Load on a loaded window hands back the existing instance, so the load procedure does not run
  // again.
  h.app->Load("frmNewFile");
  EXPECT_EQ(loads, 1);
  // A control of another type is refused with the same exception as an unknown name, instead of a
  // null or a wrongly cast reference.
  EXPECT_THROW(h.app->ControlByName<CommandButton>("FileList"), std::logic_error);
  EXPECT_THROW(h.app->ControlByName("NoSuchControl"), std::logic_error);
}

// One load runs inside another: the list's load procedure finishes before ControlByName returns,
// so SetPattern already works on a completely loaded window. The order vector records this
// nesting.
TEST(Lifecycle, LoadProcedureMayAddressAnotherWindowByName) {
  Harness h;
  std::vector<std::string> order;
  h.Add(ListTable(), {}, [&](Form&) { order.push_back("list loaded"); });
  h.Add(MainTable(), {}, [&](Form& f) {
    order.push_back("main loading");
    f.app().ControlByName<FileListBox>("FILELIST").SetPattern("*.BIN");
    order.push_back("main loaded");
  });
  h.app->Load("frmQuote").Show();
  EXPECT_EQ(order, (std::vector<std::string>{"main loading", "list loaded", "main loaded"}));
  // The pattern set during the load replaced the table's "*.DAT" and is still there, so this
  // lookup reached the same instance.
  EXPECT_EQ(h.app->ControlByName<FileListBox>("FILELIST").Pattern(), "*.BIN");
  EXPECT_FALSE(h.app->Load("frmNewFile").Visible());
}

// The input is queued first and consumed by RunUntilIdle. ShowModal runs its own loop inside
// cmdEnough's click procedure, so the steps queued with Then run while that procedure is still
// waiting, and returned stays false until the modal window goes.
TEST(Lifecycle, ModalShowReturnsOnUnloadAndBlocksTheWindowBehind) {
  Harness h;
  int another = 0;
  bool returned = false;
  h.Add(AboutTable(),
        [](Form& f) { f.Get<CommandButton>("cmdOK").OnClick = [&f] { f.Unload(); }; });
  h.Add(MainTable(), [&](Form& f) {
    f.Get<CommandButton>("cmdAnother").OnClick = [&] { ++another; };
    f.Get<CommandButton>("cmdEnough").OnClick = [&f, &returned] {
      f.app().Load("frmAbout").ShowModal();
      returned = true;
    };
  });
  h.app->Load("frmQuote").Show();
  h.screen->Key(Key::Tab);
  h.screen->Key(Key::Enter);  // cmdEnough: the modal show
  h.screen->Then([&] {
    EXPECT_FALSE(returned);
    EXPECT_EQ(h.app->ModalWindow()->Name(), "frmAbout");
    EXPECT_TRUE(h.screen->Find("Main").has_value());  // the window behind stays painted
    EXPECT_TRUE(h.screen->Find("About").has_value());
  });
  // Dropped means not kept for later either: a postponed click would bring another to 2 at the end
  // instead of 1.
  h.screen->Click(kAnotherRow, kAnotherCol);  // meant for the window behind: dropped
  h.screen->Key(Key::Tab);                    // goes to the modal window
  h.screen->Then([&] { EXPECT_EQ(another, 0); });
  // OK unloads the modal window, which lets ShowModal return and the waiting click procedure set
  // returned before the next queued step.
  h.screen->Click(kOkRow, kOkCol);
  h.screen->Then([&] { EXPECT_TRUE(returned); });
  h.screen->Click(kAnotherRow, kAnotherCol);  // the main window takes input again
  EXPECT_TRUE(h.app->RunUntilIdle());
  EXPECT_TRUE(returned);
  EXPECT_EQ(another, 1);
  EXPECT_FALSE(h.app->IsLoaded("frmAbout"));
  EXPECT_FALSE(h.screen->Find("About").has_value());
}

// Hiding ends a modal show just as unloading does, but the instance stays loaded and can be used
// afterwards.
TEST(Lifecycle, ModalShowReturnsOnHide) {
  Harness h;
  h.Add(AboutTable(), [](Form& f) { f.Get<CommandButton>("cmdOK").OnClick = [&f] { f.Hide(); }; });
  Form& about = h.app->Load("frmAbout");
  // The key must be queued before ShowModal, because that call does not come back until the window
  // is hidden.
  h.screen->Key(Key::Enter);
  about.ShowModal();
  EXPECT_FALSE(about.Visible());
  EXPECT_TRUE(about.Loaded());
}

// With nothing queued, a loop that asks for input gets InputExhausted, so a wait that could never
// end becomes an exception the test can catch.
TEST(Lifecycle, ModalShowWithoutInputEndsInsteadOfHanging) {
  Harness h;
  h.Add(AboutTable());
  EXPECT_THROW(h.app->Load("frmAbout").ShowModal(), InputExhausted);
}

// The running lambda is stored in a button of the very window it unloads. Destroying the window at
// once would destroy the lambda and its captures in mid-run, so the object has to last until the
// procedure ends.
TEST(Lifecycle, UnloadFromTheWindowsOwnClickProcedure) {
  Harness h;
  int loads = 0;
  Form* first = nullptr;
  Form* second = nullptr;
  std::string caption_after_unload;
  h.Add(
      ListTable(),
      [&](Form& f) {
        f.Get<CommandButton>("btnNewFileOK").OnClick = [&f, &h, &first, &second,
                                                        &caption_after_unload] {
          first = &f;
          f.Unload();
          // The procedure runs on to its end; the object is still there.
          caption_after_unload = f.Caption() + "/" + f.Get<CommandButton>("btnNewFileOK").Name();
          // The unloaded instance no longer counts as loaded, even though its object still exists,
          // so Load builds another and the load procedure runs a second time.
          second = &h.app->Load("frmNewFile");  // a fresh instance
          second->Show();
        };
      },
      [&](Form&) { ++loads; });
  h.app->Load("frmNewFile").Show();
  h.screen->Key(Key::Tab);  // to the button
  h.screen->Key(Key::Enter);
  EXPECT_TRUE(h.app->RunUntilIdle());
  EXPECT_EQ(caption_after_unload, "Choose Quote File/btnNewFileOK");
  EXPECT_EQ(loads, 2);
  // An ASSERT, since the pointer is dereferenced below and would still be null if the click had
  // not run.
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(h.app->FindLoaded("frmNewFile"), second);
  EXPECT_TRUE(second->Visible());
}

// The reference stays usable after Unload. Show on it passes to a new instance, which is why loads
// reaches 2.
TEST(Lifecycle, ShowOnAnUnloadedInstanceLoadsAFreshOne) {
  Harness h;
  int loads = 0;
  h.Add(MainTable(), {}, [&](Form&) { ++loads; });
  Form& form = h.app->Load("frmQuote");
  form.Show();
  form.Unload();
  EXPECT_FALSE(h.app->IsLoaded("frmQuote"));
  form.Show();
  EXPECT_EQ(loads, 2);
  // Load by itself never shows a window, so a visible result proves that Show reached the new
  // instance.
  EXPECT_TRUE(h.app->Load("frmQuote").Visible());
}

TEST(EventLoop, EndsWhenTheLastWindowUnloads) {
  Harness h;
  h.Add(MainTable(),
        [](Form& f) { f.Get<CommandButton>("cmdAnother").OnClick = [&f] { f.Unload(); }; });
  h.app->Load("frmQuote").Show();
  h.screen->Key(Key::Enter);
  h.screen->Key(Key::F1);  // never read: the loop has ended
  h.app->Run();
  // Enter was consumed and F1 was not: Run returned without asking for more input once no window
  // was loaded.
  EXPECT_EQ(h.screen->Pending(), 1u);
  EXPECT_FALSE(h.screen->Find("Main").has_value());
}

// What keeps the loop alive is a loaded window, not a visible one. Main's load procedure brings in
// the list window by naming its control, and that window outlasts Main.
TEST(EventLoop, HiddenWindowsKeepItRunning) {
  Harness h;
  h.Add(ListTable());
  h.Add(
      MainTable(),
      [](Form& f) { f.Get<CommandButton>("cmdAnother").OnClick = [&f] { f.Unload(); }; },
      [](Form& f) { f.app().ControlByName("FileList"); });
  h.app->Load("frmQuote").Show();
  h.screen->Key(Key::Enter);
  // frmNewFile is loaded and hidden: the loop waits for input that never comes.
  EXPECT_THROW(h.app->Run(), InputExhausted);
  EXPECT_TRUE(h.app->IsLoaded("frmNewFile"));
}

// End does not return to its caller. Control leaves the OK procedure, the modal show and the
// procedure that opened it, so after_end stays false, yet Run returns normally and both windows
// are unloaded.
TEST(EventLoop, TheEndStatementTakesTheWindowsOff) {
  Harness h;
  bool after_end = false;
  h.Add(AboutTable(), [&](Form& f) {
    f.Get<CommandButton>("cmdOK").OnClick = [&f, &after_end] {
      f.app().End();
      after_end = true;
    };
  });
  h.Add(MainTable(), [](Form& f) {
    f.Get<CommandButton>("cmdAnother").OnClick = [&f] { f.app().Load("frmAbout").ShowModal(); };
  });
  h.app->Load("frmQuote").Show();
  h.screen->Key(Key::Enter);  // the modal window
  h.screen->Key(Key::Enter);  // its OK: End inside the modal loop
  h.app->Run();
  EXPECT_FALSE(after_end);
  EXPECT_TRUE(h.app->Ended());
  EXPECT_FALSE(h.app->IsLoaded("frmQuote"));
  EXPECT_FALSE(h.app->IsLoaded("frmAbout"));
  EXPECT_FALSE(h.screen->Find("Main").has_value());
}

// The event loop does not swallow what a click procedure throws; the exception reaches the caller
// of Run with its type intact.
TEST(EventLoop, AFailureInAProcedurePropagates) {
  Harness h;
  h.Add(MainTable(), [](Form& f) {
    f.Get<CommandButton>("cmdAnother").OnClick = [] {
      throw platform::Failure(platform::msg::kDiskFull, {kConvertModule, 3});
    };
  });
  h.app->Load("frmQuote").Show();
  h.screen->Key(Key::Enter);
  EXPECT_THROW(h.app->Run(), platform::Failure);
}

// Lookup ignores case, but Name gives the table's own spelling: "FRMQUOTE" finds "frmQuote".
// Registering a name twice and loading an unregistered one both throw.
TEST(Registry, NamesAreMatchedWithoutRegardToCaseAndUnique) {
  Harness h;
  h.Add(MainTable());
  EXPECT_THROW(h.Add(MainTable()), std::logic_error);
  EXPECT_EQ(h.app->Load("FRMQUOTE").Name(), "frmQuote");
  EXPECT_THROW(h.app->Load("frmMissing"), std::logic_error);
  Form& form = h.app->Load("frmquote");
  EXPECT_EQ(form.Get<CommandButton>("CMDANOTHER").Caption(), "Another One...");
  EXPECT_THROW(form.Get<Label>("cmdAnother"), std::logic_error);
}

}  // namespace
}  // namespace toolkit
