// The New quote file window: what it lists, OK with and without a choice,
// double click, Cancel and Close, and the pointer file on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "windows_fixture.h"

// The windows' modules, as their failure reports name them.
constexpr platform::Module kNewFileModule{0x0003, "NEWFILE"};

namespace forms_test {
namespace {

using namespace cells;

// Screen cells from the layout: the window at (3, 15), 17 x 42.
constexpr int kTop = 3, kLeft = 15, kBottom = 19, kRight = 56;
constexpr int kOkRow = kNewFileClientTop + 6 + 1, kOkCol = kNewFileClientLeft + 5 + 6;
constexpr int kCancelRow = kNewFileClientTop + 9 + 1, kCancelCol = kOkCol;
constexpr int kNameRow = kNewFileClientTop + 1 + 1, kNameCol = kNewFileClientLeft + 19 + 1;
constexpr int kListTop = kNewFileClientTop + 4, kListBottom = kListTop + 9;

class NewFileTest : public WindowsTest {
 public:
  void SetUp() override {
    WindowsTest::SetUp();
    WriteCollection("ALPHA.DAT", "Alpha Sayings", {"From alpha."});
    WriteCollection("beta.dat", "Beta Sayings", {"From beta."});
  }
  // Starts the program and opens File, New Quote File by the keyboard.
  void StartAndOpen() {
    Start();
    ChooseMenu(U'f', U'n');
    Run();
    ASSERT_TRUE(Shown("frmNewFile")) << Dump();
  }
  toolkit::FileListBox& FileList() {
    return Window("frmNewFile").Get<toolkit::FileListBox>("FileList");
  }
  std::string TypedName() {
    return Window("frmNewFile").Get<toolkit::TextBox>("txtNewFileName").Text();
  }
  void ClickEntry(const std::string& name) { ClickText(name, kListTop, kListBottom); }
};

TEST_F(NewFileTest, ReplacesTheMainWindowAndListsTheQuoteFiles) {
  WriteFile("GAMMA.BIN", "");
  WriteFile("NOTES.TXT", "");
  WriteFile(".HIDDEN.DAT", "");
  std::filesystem::create_directory(Dir() + "FOLDER.DAT");
  WritePointerFile("ALPHA.DAT");
  StartAndOpen();

  EXPECT_FALSE(Loaded("frmQuote"));
  EXPECT_EQ(FileList().Items(), (std::vector<std::string>{"ALPHA.DAT", "beta.dat", "GAMMA.BIN"}));
  EXPECT_EQ(TypedName(), "");
  // The sizable single-line frame with its caption.
  EXPECT_EQ(Glyph(kTop, kLeft), U'┌') << Dump();
  EXPECT_EQ(Glyph(kBottom, kRight), U'┘');
  EXPECT_GT(ColumnOf(kTop, "Choose Quote File"), kLeft);
  // Label1, centred, broken between words onto its four rows (client 2..5,
  // columns 4..15).
  const int label_top = kNewFileClientTop + 2, label_left = kNewFileClientLeft + 4;
  EXPECT_EQ(At(label_top, label_left, 12), "  Pick New  ");
  EXPECT_EQ(At(label_top + 1, label_left, 12), " Quote Data ");
  EXPECT_EQ(At(label_top + 2, label_left, 12), " File then  ");
  EXPECT_EQ(At(label_top + 3, label_left, 12), " Click 'OK' ");
  // The buttons and the first entry of the list where the layout puts them.
  EXPECT_GE(ColumnOf(kOkRow, "OK", kNewFileClientLeft + 5), 0);
  EXPECT_LT(ColumnOf(kOkRow, "OK", kNewFileClientLeft + 5), kNewFileClientLeft + 5 + 12);
  EXPECT_GE(ColumnOf(kCancelRow, "Cancel", kNewFileClientLeft + 5), 0);
  EXPECT_EQ(ColumnOf(kListTop + 1, "ALPHA.DAT"), kNewFileClientLeft + 19 + 1);
}

TEST_F(NewFileTest, TabOrderIsListOkCancelName) {
  StartAndOpen();
  std::vector<std::string> seen{FocusName("frmNewFile")};
  for (int i = 0; i < 4; ++i) {
    Screen().Key(toolkit::Key::Tab);
    Run();
    seen.push_back(FocusName("frmNewFile"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"FileList", "btnNewFileOK", "NewFileCancel",
                                            "txtNewFileName", "FileList"}));
}

TEST_F(NewFileTest, OkWithNothingSelectedDoesNothingEvenWithATypedName) {
  StartAndOpen();
  Screen().Click(kNameRow, kNameCol);
  Screen().Type("ALPHA.DAT");
  Screen().Click(kOkRow, kOkCol);
  Run();
  EXPECT_TRUE(Shown("frmNewFile"));
  EXPECT_FALSE(Loaded("frmQuote"));
  EXPECT_EQ(TypedName(), "ALPHA.DAT");
  EXPECT_FALSE(ReadFile("QUOTE.FIL").has_value());
}

TEST_F(NewFileTest, ASelectionShowsItsNameAtOnce) {
  StartAndOpen();
  ClickEntry("beta.dat");
  Run();
  EXPECT_EQ(TypedName(), "beta.dat");
  EXPECT_EQ(At(kNameRow, kNameCol, 8), "beta.dat") << Dump();
  // The arrows change the selection too.
  Screen().Key(toolkit::Key::Up);
  Run();
  EXPECT_EQ(TypedName(), "ALPHA.DAT");
}

// Every way of recording a choice: the pointer file holds the one name, and
// the main window comes back, loaded afresh, with the chosen collection.
struct ChoiceCase {
  const char* what;
  std::function<void(NewFileTest&)> choose;
};

class RecordingAChoice : public NewFileTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(RecordingAChoice, WritesThePointerFileAndReturns) {
  WriteFile("QUOTE.FIL", "ALPHA.DAT\r\nsecond line\r\n");
  StartAndOpen();
  GetParam().choose(*this);
  Run();
  EXPECT_EQ(ReadFile("QUOTE.FIL"), "beta.dat\r\n") << GetParam().what;
  ASSERT_TRUE(Shown("frmQuote")) << GetParam().what << "\n" << Dump();
  EXPECT_EQ(MainCaption(), "Beta Sayings");
  EXPECT_EQ(Text1(), "From beta.");
  // The main window's Load loaded this window again, hidden, from its layout.
  ASSERT_TRUE(Loaded("frmNewFile"));
  EXPECT_FALSE(Shown("frmNewFile"));
  EXPECT_EQ(TypedName(), "");
}

const ChoiceCase kChoiceCases[] = {
    {"click the entry, click OK",
     [](NewFileTest& t) {
       t.ClickEntry("beta.dat");
       t.Screen().Click(kOkRow, kOkCol);
     }},
    {"double click the entry", [](NewFileTest& t) { t.Screen().DoubleClick(kListTop + 2, 40); }},
    {"arrow to the entry, Enter in the list",
     [](NewFileTest& t) {
       t.Screen().Key(toolkit::Key::Down);
       t.Screen().Key(toolkit::Key::Down);
       t.Screen().Key(toolkit::Key::Enter);
     }},
    {"arrow to the entry, Tab to OK, Space",
     [](NewFileTest& t) {
       t.Screen().Key(toolkit::Key::End);
       t.Screen().Key(toolkit::Key::Tab);
       t.Screen().Char(U' ');
     }},
};

INSTANTIATE_TEST_SUITE_P(Ways, RecordingAChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return "Way" + std::to_string(info.index); });

// Cancel and Close leave the pointer file as it was, absent or not.
struct CancelCase {
  const char* what;
  std::optional<std::string> pointer_file;
  std::function<void(NewFileTest&)> cancel;
};

class CancellingAChoice : public NewFileTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancellingAChoice, LeavesThePointerFileAndReturns) {
  if (GetParam().pointer_file)
    WriteFile("QUOTE.FIL", *GetParam().pointer_file);
  StartAndOpen();
  ClickEntry("beta.dat");
  Run();
  GetParam().cancel(*this);
  Run();
  EXPECT_EQ(ReadFile("QUOTE.FIL"), GetParam().pointer_file) << GetParam().what;
  ASSERT_TRUE(Shown("frmQuote")) << GetParam().what << "\n" << Dump();
  EXPECT_EQ(Text1(), GetParam().pointer_file
                         ? "From alpha."
                         : "No Quote File! Choose 'File' then 'New Quote File' to continue.");
  EXPECT_FALSE(Shown("frmNewFile"));
}

const CancelCase kCancelCases[] = {
    {"Cancel, no pointer file", std::nullopt,
     [](NewFileTest& t) { t.Screen().Click(kCancelRow, kCancelCol); }},
    {"Cancel, a pointer file", std::string("ALPHA.DAT\r\n"),
     [](NewFileTest& t) { t.Screen().Click(kCancelRow, kCancelCol); }},
    {"Ctrl+F4, a pointer file", std::string("ALPHA.DAT\r\n"),
     [](NewFileTest& t) { t.Screen().Key(toolkit::Key::F4, false, /*ctrl=*/true); }},
    {"Ctrl+F4, no pointer file", std::nullopt,
     [](NewFileTest& t) { t.Screen().Key(toolkit::Key::F4, false, /*ctrl=*/true); }},
    // Esc is Cancel, never OK: the entry picked is not recorded, whatever
    // has the focus.
    {"Esc in the list, a pointer file", std::string("ALPHA.DAT\r\n"),
     [](NewFileTest& t) { t.Screen().Key(toolkit::Key::Escape); }},
    {"Esc in the list, no pointer file", std::nullopt,
     [](NewFileTest& t) { t.Screen().Key(toolkit::Key::Escape); }},
    {"Esc on OK", std::string("ALPHA.DAT\r\n"),
     [](NewFileTest& t) {
       t.Screen().Key(toolkit::Key::Tab);
       t.Screen().Then([&t] { EXPECT_EQ(t.FocusName("frmNewFile"), "btnNewFileOK"); });
       t.Screen().Key(toolkit::Key::Escape);
     }},
    {"Esc in the name box", std::nullopt,
     [](NewFileTest& t) {
       t.Screen().Click(kNameRow, kNameCol);
       t.Screen().Type("beta.dat");
       t.Screen().Key(toolkit::Key::Escape);
     }},
};

INSTANTIATE_TEST_SUITE_P(Ways, CancellingAChoice, ::testing::ValuesIn(kCancelCases),
                         [](const auto& info) { return "Way" + std::to_string(info.index); });

// The status line names the keys of the window and of its focus: the list's
// arrows and Enter (which records the entry, as OK does), each button's Enter
// by its caption, and Esc, which cancels.
TEST_F(NewFileTest, TheStatusLineNamesTheKeysThatWorkWhereTheFocusIs) {
  StartAndOpen();
  const std::string window = " Tab Next  Esc Cancel  Ctrl+F4 Close  ";
  std::vector<std::string> seen;
  auto status = [&] {
    const std::string row = Screen().Row(24);
    seen.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  };
  status();
  for (int tab = 0; tab < 3; ++tab) {
    Screen().Key(toolkit::Key::Tab);
    Run();
    status();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      window + "Up Down Select  Enter OK  Ctrl+C Exit",
                      window + "Enter OK  Ctrl+C Exit", window + "Enter Cancel  Ctrl+C Exit",
                      window + "Ctrl+C Exit",  // the name box: typed text
                  }));
}

TEST_F(NewFileTest, AnEmptyListLeavesOkWithoutEffectAndCancelStillReturns) {
  RemoveFile("ALPHA.DAT");
  RemoveFile("beta.dat");
  StartAndOpen();
  EXPECT_TRUE(FileList().Items().empty());
  Screen().Click(kOkRow, kOkCol);
  Run();
  EXPECT_TRUE(Shown("frmNewFile"));
  Screen().Click(kCancelRow, kCancelCol);
  Run();
  EXPECT_TRUE(Shown("frmQuote"));
  EXPECT_FALSE(ReadFile("QUOTE.FIL").has_value());
}

TEST_F(NewFileTest, AReadOnlyPointerFileEndsTheProgramInModuleNewFile) {
  WritePointerFile("ALPHA.DAT");
  std::filesystem::permissions(Dir() + "QUOTE.FIL", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::others_read);
  StartAndOpen();
  ClickEntry("beta.dat");
  Screen().Click(kOkRow, kOkCol);
  try {
    Run();
    FAIL() << "OK wrote over a read-only pointer file";
  } catch (const platform::Failure& failure) {
    EXPECT_STREQ(failure.what(), platform::msg::kAccessError);
    EXPECT_EQ(failure.site().module, kNewFileModule);
  }
  EXPECT_EQ(ReadFile("QUOTE.FIL"), "ALPHA.DAT\r\n");
}

// When the program's own path cannot be read, the program directory is
// empty: the lists show the current directory and the lookup reads the
// pointer file there, so OK must write it there too.
class NewFileWithoutAProgramDirectory : public NewFileTest {
 public:
  void SetUp() override {
    NewFileTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(Dir());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    NewFileTest::TearDown();
  }

 protected:
  std::string WindowsDirectory() const override { return ""; }

 private:
  std::filesystem::path previous_;
};

TEST_F(NewFileWithoutAProgramDirectory, KeepsThePointerFileWhereTheLookupReadsIt) {
  StartAndOpen();
  EXPECT_EQ(FileList().Items(), (std::vector<std::string>{"ALPHA.DAT", "beta.dat"}));
  ClickEntry("beta.dat");
  Screen().Click(kOkRow, kOkCol);
  Run();
  EXPECT_EQ(ReadFile("QUOTE.FIL"), "beta.dat\r\n");
  ASSERT_TRUE(Shown("frmQuote"));
  EXPECT_EQ(MainCaption(), "Beta Sayings");
}

}  // namespace
}  // namespace forms_test
