// The file list box over a temporary directory.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"
#include "platform/failure.h"

// The windows' modules, as their failure reports name them.
constexpr platform::Module kFrmQuoteModule{0x0002, "FRMQUOTE"};

namespace toolkit {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using testing::Window;

// Owns a new directory and removes it with all its contents at the end. A copy would remove the
// same directory, so keep to one object. The tests declare it before their window, so the
// directory outlives the list that reads it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the name it chose over the X's, so it needs a buffer it may change;
    // afterwards pattern holds the real path.
    std::string pattern = (fs::temp_directory_path() / "velmora-filelist-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // With an error code remove_all does not throw for a file it can't remove. An exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // The stream is a temporary, closed at the end of the statement, so the file is complete on disk
  // when this returns.
  void File(const std::string& name) { std::ofstream(path_ / name) << "x\r\n"; }
  // Twelve names, qa.DAT to ql.DAT: more than the list shows at once.
  void TwelveFiles() {
    for (char letter = 'a'; letter < 'a' + 12; ++letter)
      File(std::string("q") + letter + ".DAT");
  }
  // Ends in a slash, so a test can append a name directly, as the one for a missing directory
  // does.
  std::string Path() const { return path_.string() + "/"; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// frmNewFile's FileList: 10 high, so 8 names show.
constexpr int kListTop = 1 + 4;
// The window stands at 0, 0, so this is one column of frame plus the list's own column 19. The
// names start one cell further in, behind the list's border, at column 21; the first one is on row
// 5 + 1 = 6.
constexpr int kListLeft = 1 + 19;

// A window with nothing but the list, and counts of the events it raised. The procedures capture
// this, so the object must not be copied or moved.
struct ListWindow {
  Harness h;
  // Belongs to the form, which the application in h keeps; valid as long as the window stays
  // loaded.
  FileListBox* list = nullptr;
  int clicks = 0;
  int double_clicks = 0;

  explicit ListWindow(const char* pattern = "*.BIN;*.DAT") {
    FormTable table = Window("frmNewFile", "Choose Quote File", {0, 0, 17, 42});
    table.controls = {ControlRow{.kind = ControlKind::FileListBox,
                                 .name = "FileList",
                                 .text = pattern,
                                 .rect = {4, 19, 10, 16}}};
    h.Add(table, [this](Form& f) {
      f.Get<FileListBox>("FileList").OnClick = [this] { ++clicks; };
      f.Get<FileListBox>("FileList").OnDblClick = [this] { ++double_clicks; };
    });
    Form& form = h.app->Load("frmNewFile");
    form.Show();
    // Asked for in small letters although the table says "FileList": controls are found without
    // regard to case.
    list = &form.Get<FileListBox>("filelist");
  }
  // The screen row of the n-th visible entry.
  static int EntryRow(int n) { return kListTop + 1 + n; }
};

// The names not expected stand for the ways to be left out: a leading dot, an extension outside
// the pattern, a directory, a link to a directory and a pipe. A link to a regular file is listed
// under its own name.
TEST(FileListBox, ListsMatchingRegularFilesSortedWithoutRegardToCase) {
  TempDir dir;
  for (const char* name : {"b.DAT", "A.bin", "c.dat", ".hidden.DAT", "notes.txt", "Z.Dat"}) {
    dir.File(name);
  }
  fs::create_directory(dir / "folder.DAT");
  fs::create_symlink(dir / "b.DAT", dir / "link.DAT");
  fs::create_directory_symlink(dir / "folder.DAT", dir / "dirlink.DAT");
  // Opening a pipe for reading can block until someone writes, so the list has to tell its type
  // without opening it. An assertion, because without the pipe the test would pass and prove
  // nothing about it.
  ASSERT_EQ(mkfifo((dir / "pipe.DAT").c_str(), 0600), 0);

  ListWindow w;
  w.list->SetPath(dir.Path());
  EXPECT_EQ(w.list->Items(),
            (std::vector<std::string>{"A.bin", "b.DAT", "c.dat", "link.DAT", "Z.Dat"}));
  EXPECT_EQ(w.list->FileName(), "");
  // Read without running the loop: the names are on the screen when SetPath returns. The sixth
  // cell is blank, so nothing follows the name.
  EXPECT_EQ(w.h.screen->Text(ListWindow::EntryRow(0), kListLeft + 1, 6), "A.bin ");
  EXPECT_EQ(w.h.screen->Text(ListWindow::EntryRow(4), kListLeft + 1, 6), "Z.Dat ");

  // A new pattern reads the directory again by itself; A.bin drops out and no Refresh is needed.
  w.list->SetPattern("*.DAT");
  EXPECT_EQ(w.list->Items(), (std::vector<std::string>{"b.DAT", "c.dat", "link.DAT", "Z.Dat"}));
}

TEST(FileListBox, ArrowsAndClicksSelectAndRaiseClick) {
  TempDir dir;
  for (const char* name : {"a.DAT", "b.DAT", "c.DAT"})
    dir.File(name);
  ListWindow w;
  w.list->SetPath(dir.Path());
  w.list->SetFocus();
  w.h.screen->Key(Key::Down);
  // Queued between the keys, so it sees the selection after the first Down. With nothing selected,
  // Down goes to the first name.
  w.h.screen->Then([&] { EXPECT_EQ(w.list->FileName(), "a.DAT"); });
  w.h.screen->Key(Key::Down);
  w.h.screen->Key(Key::Up);
  w.h.screen->Key(Key::Up);  // at the top already: no change, no Click
  w.h.screen->Click(ListWindow::EntryRow(2), kListLeft + 3);
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.list->FileName(), "c.DAT");
  // Down selects a.DAT, Down b.DAT, Up a.DAT, and the mouse c.DAT: four changes, four Clicks. The
  // second Up changes nothing and raises none.
  EXPECT_EQ(w.clicks, 4);
  EXPECT_EQ(w.double_clicks, 0);
  // The selection is marked.
  EXPECT_EQ(w.h.screen->CellAt(ListWindow::EntryRow(2), kListLeft + 1).bg, 0);
  // The name above the selection keeps the ordinary background.
  EXPECT_EQ(w.h.screen->CellAt(ListWindow::EntryRow(1), kListLeft + 1).bg, 7);
}

TEST(FileListBox, DoubleClickAndEnterRaiseDblClick) {
  TempDir dir;
  for (const char* name : {"a.DAT", "b.DAT"})
    dir.File(name);
  ListWindow w;
  w.list->SetPath(dir.Path());
  w.h.screen->DoubleClick(ListWindow::EntryRow(1), kListLeft + 2);
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.list->FileName(), "b.DAT");
  // The first press selects and raises Click; the second raises DblClick in place of another
  // Click.
  EXPECT_EQ(w.clicks, 1);
  EXPECT_EQ(w.double_clicks, 1);
  w.h.screen->Key(Key::Enter);
  w.h.app->RunUntilIdle();
  // The counts run on through the test: one from the mouse, a second from Enter, and still two
  // after the slow clicks below.
  EXPECT_EQ(w.double_clicks, 2);
  // Two clicks far apart in time are two clicks, not a double click.
  w.h.screen->Click(ListWindow::EntryRow(0), kListLeft + 2);
  w.h.screen->Click(ListWindow::EntryRow(0), kListLeft + 2);
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.double_clicks, 2);
}

TEST(FileListBox, RefreshReadsAgainAndKeepsTheSelection) {
  TempDir dir;
  dir.File("b.DAT");
  ListWindow w;
  w.list->SetPath(dir.Path());
  w.list->SetListIndex(0);
  dir.File("a.BIN");
  // The new file is on disk, but the list shows what it read last until Refresh.
  EXPECT_EQ(w.list->Items().size(), 1u);
  w.list->Refresh();
  EXPECT_EQ(w.list->Items(), (std::vector<std::string>{"a.BIN", "b.DAT"}));
  // The selection follows the name and not the position: b.DAT was at index 0 and is now at index
  // 1, behind a.BIN.
  EXPECT_EQ(w.list->FileName(), "b.DAT");
  EXPECT_EQ(w.h.screen->Text(ListWindow::EntryRow(0), kListLeft + 1, 5), "a.BIN");
  fs::remove(dir / "b.DAT");
  w.list->Refresh();
  // With its file gone the selection is dropped, not passed on to a.BIN.
  EXPECT_EQ(w.list->FileName(), "");
}

TEST(FileListBox, ScrollsWhenMoreNamesThanRows) {
  TempDir dir;
  dir.TwelveFiles();
  ListWindow w;
  w.list->SetPath(dir.Path());
  w.list->SetFocus();
  w.h.screen->Key(Key::End);
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.list->FileName(), "ql.DAT");
  // End selects index 11. With 8 rows the top becomes 12 - 8 = 4, and the last row shows index 4 +
  // 7 = 11.
  EXPECT_EQ(w.list->TopIndex(), 4);
  EXPECT_EQ(w.h.screen->Text(ListWindow::EntryRow(7), kListLeft + 1, 6), "ql.DAT");
  // The scroll bar: its up arrow scrolls one row.
  const int bar = kListLeft + 16 - 2;
  // The bar is just inside the right border: the list is 16 wide from column 20, so its border is
  // at 35 and the bar at 34.
  EXPECT_EQ(w.h.screen->Text(ListWindow::EntryRow(0), bar, 1), "\u25B2");
  w.h.screen->Click(ListWindow::EntryRow(0), bar);
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.list->TopIndex(), 3);
}

TEST(FileListBox, TheScrollBarTrackPagesAndTheThumbFollows) {
  TempDir dir;
  dir.TwelveFiles();
  ListWindow w;
  w.list->SetPath(dir.Path());
  w.h.app->RunUntilIdle();
  const int bar = kListLeft + 16 - 2;
  const std::string thumb = "\u2588";
  // The arrow takes the bar's first row, so the thumb's highest place is row 1; its lowest is row
  // 6.
  EXPECT_EQ(w.h.screen->Text(ListWindow::EntryRow(1), bar, 1), thumb);  // at the top
  w.h.screen->Click(ListWindow::EntryRow(5), bar);                      // the track below the thumb
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.list->TopIndex(), 4);  // a page of eight rows, as far as the last name allows
  EXPECT_EQ(w.h.screen->Text(ListWindow::EntryRow(6), bar, 1), thumb);  // at the bottom
  w.h.screen->Click(ListWindow::EntryRow(2), bar);                      // the track above it
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.list->TopIndex(), 0);
  EXPECT_EQ(w.h.screen->Text(ListWindow::EntryRow(1), bar, 1), thumb);
}

TEST(FileListBox, TheScrollBarThumbIsDragged) {
  TempDir dir;
  dir.TwelveFiles();
  ListWindow w;
  w.list->SetPath(dir.Path());
  w.h.app->RunUntilIdle();
  const int bar = kListLeft + 16 - 2;
  const std::string thumb = "\u2588";
  // A press on the thumb must not count as one on the track, which would have moved the top to 4.
  w.h.screen->Click(ListWindow::EntryRow(1), bar);  // on the thumb: no page
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.list->TopIndex(), 0);
  // Five rows of track stand for the four steps of the top index from 0 to 4.
  w.h.screen->Drag(ListWindow::EntryRow(1), bar, ListWindow::EntryRow(6), bar);
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.list->TopIndex(), 4);  // the track's end is the list's
  EXPECT_EQ(w.h.screen->Text(ListWindow::EntryRow(6), bar, 1), thumb);
  // Ends on row 3, above the list, which begins on row 5. The drag goes on outside the list and
  // the top stops at 0.
  w.h.screen->Drag(ListWindow::EntryRow(6), bar, ListWindow::EntryRow(0) - 3, bar);
  w.h.app->RunUntilIdle();
  EXPECT_EQ(w.list->TopIndex(), 0);
  EXPECT_EQ(w.list->ListIndex(), -1);  // dragging the thumb selects nothing
}

// Traced by index, with qa at 0 and ql at 11: PageDown with nothing selected gives 7, the last of
// the eight rows; a second one would pass the end and stops at 11; PageUp from 11 gives 4, which
// is qe. A letter looks for the next name that begins with it, in either case, so r and R reach ra
// and then rb.
TEST(FileListBox, MovingKeys) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    std::string selected;
  };
  auto k = [](Key key) { return KeyEvent{.key = key}; };
  auto c = [](char32_t ch) { return KeyEvent{.key = Key::Char, .ch = ch}; };
  const Case cases[] = {
      {"end", {k(Key::End)}, "ql.DAT"},
      {"home after end", {k(Key::End), k(Key::Home)}, "qa.DAT"},
      {"page down from none", {k(Key::PageDown)}, "qh.DAT"},
      {"page down twice stops at the end", {k(Key::PageDown), k(Key::PageDown)}, "ql.DAT"},
      {"page up", {k(Key::End), k(Key::PageUp)}, "qe.DAT"},
      {"a letter finds the next name", {c(U'r'), c(U'R')}, "rb.DAT"},
      {"a letter with no name moves nothing", {k(Key::Down), c(U'z')}, "qa.DAT"},
  };
  TempDir dir;
  dir.TwelveFiles();
  dir.File("ra.DAT");
  dir.File("rb.DAT");
  for (const Case& test : cases) {
    ListWindow w;
    w.list->SetPath(dir.Path());
    // The case's name decides which files it sees: names beginning with "a letter" get all
    // fourteen, the others the twelve. Renaming a case can therefore change its result.
    if (std::string(test.name).rfind("a letter", 0) != 0) {
      // Without the two r names, so that End is ql.DAT.
      w.list->SetPattern("q*.DAT");
    }
    for (const KeyEvent& key : test.keys)
      w.h.screen->Push(key);
    w.h.app->RunUntilIdle();
    EXPECT_EQ(w.list->FileName(), test.selected) << test.name;
  }
}

TEST(FileListBox, WheelAndDragInTheList) {
  TempDir dir;
  dir.TwelveFiles();
  ListWindow w;
  w.list->SetPath(dir.Path());
  w.h.screen->Mouse(MouseAction::WheelDown, ListWindow::EntryRow(3), kListLeft + 3);
  w.h.screen->Mouse(MouseAction::WheelDown, ListWindow::EntryRow(3), kListLeft + 3);
  w.h.app->RunUntilIdle();
  // Each turn of the wheel scrolls one row here, and the selection is left alone.
  EXPECT_EQ(w.list->TopIndex(), 2);
  EXPECT_EQ(w.list->FileName(), "");
  w.h.screen->Drag(ListWindow::EntryRow(0), kListLeft + 3, ListWindow::EntryRow(2), kListLeft + 3);
  w.h.app->RunUntilIdle();
  // With the top at 2 the first three rows show qc, qd and qe, so the drag ends on index 4.
  EXPECT_EQ(w.list->FileName(), "qe.DAT");
  EXPECT_EQ(w.clicks, 3);  // qc, qd on the way, qe
}

TEST(FileListBox, ADoubleClickIsASecondPressOnTheSameCellWithinHalfASecond) {
  struct Case {
    const char* name;
    std::int64_t gap_ms;
    int second_col_offset;
    int double_clicks;
    // The button of the first press; the second press is always made with the default one.
    MouseButton first_button = MouseButton::Left;
  };
  const Case cases[] = {
      {"quick, same cell", 200, 0, 1},
      {"at the limit", kDoubleClickMs, 0, 1},
      {"too slow", kDoubleClickMs + 1, 0, 0},
      {"another cell", 100, 1, 0},
      {"after a right press", 100, 0, 0, MouseButton::Right},
  };
  TempDir dir;
  dir.File("a.DAT");
  for (const Case& c : cases) {
    ListWindow w;
    w.list->SetPath(dir.Path());
    const int row = ListWindow::EntryRow(0);
    const int col = kListLeft + 2;
    // Without a gap of their own the events take no time, so gap_ms is exactly the time between
    // the two presses, which the case at the limit depends on.
    w.h.screen->SetGap(0);
    w.h.screen->Mouse(MouseAction::Press, row, col, c.first_button);
    w.h.screen->Mouse(MouseAction::Release, row, col, c.first_button);
    w.h.screen->AdvanceClock(c.gap_ms);
    w.h.screen->Mouse(MouseAction::Press, row, col + c.second_col_offset);
    w.h.screen->Mouse(MouseAction::Release, row, col + c.second_col_offset);
    w.h.app->RunUntilIdle();
    EXPECT_EQ(w.double_clicks, c.double_clicks) << c.name;
    // One Click in each case, for different reasons: a quick second press raises DblClick instead,
    // a slow one or one a column further finds the name selected already, and the right press
    // selects nothing.
    EXPECT_EQ(w.clicks, 1) << c.name;
  }
}

TEST(FileListBox, AMissingDirectoryFailsAtTheGivenSite) {
  TempDir dir;
  ListWindow w;
  // SetPath puts the site it is given into the failure it throws, so the report names the caller
  // and not the list box.
  const platform::Site site{kFrmQuoteModule, 0x0010};
  try {
    w.list->SetPath(dir.Path() + "missing/", site);
    // FAIL returns from the test and throws nothing, so the handler below is not entered by it.
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_STREQ(failure.what(), "Path not found");
    EXPECT_EQ(failure.site().module, kFrmQuoteModule);
    EXPECT_EQ(failure.site().address, 0x0010);
  }
}

}  // namespace
}  // namespace toolkit
