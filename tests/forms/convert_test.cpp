// The Convert window: its layout, the empty box, a pick from the list, a
// conversion with its progress, typed names, Cancel and Close. The window
// is modal, so what happens while it is shown is checked from the script.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "forms/convert.h"
#include "forms/program_directory.h"
#include "platform/failure.h"
#include "windows_fixture.h"

// The windows' modules, as their failure reports name them.
constexpr platform::Module kConvertModule{0x0004, "CONVERT"};

namespace forms_test {
namespace {

using namespace cells;

// Screen cells from the layout: the window at (3, 15), 15 x 38.
constexpr int kTop = 3, kLeft = 15, kBottom = 17, kRight = 52;
constexpr int kConvertRow = kDialogClientTop + 2 + 1, kConvertCol = kDialogClientLeft + 20 + 6;
constexpr int kCancelRow = kDialogClientTop + 5 + 1, kCancelCol = kConvertCol;
constexpr int kNameRow = kDialogClientTop + 1 + 1, kNameCol = kDialogClientLeft + 2 + 1;
constexpr int kListTop = kDialogClientTop + 4;
constexpr int kCompleteRow = kDialogClientTop + 9, kProgressRow = kDialogClientTop + 10;
constexpr int kLabelCol = kDialogClientLeft + 20;

// "T", "ab" and an empty line: 45 bytes once converted.
constexpr const char* kThreeLines = "T\r\nab\r\n\r\n";

class ConvertTest : public WindowsTest {
 public:
  void SetUp() override {
    WindowsTest::SetUp();
    WriteCollection("ALPHA.DAT", "Alpha Sayings", {"From alpha."});
    WritePointerFile("ALPHA.DAT");
  }
  // Starts the program and queues File, Convert; what follows in the script
  // runs while the modal window is shown.
  void StartAndOpen() {
    Start();
    ChooseMenu(U'f', U'c');
  }
  void ClickEntry(int index) { Screen().Click(kListTop + 1 + index, kNameCol + 2); }
  void Then(std::function<void()> check) { Screen().Then(std::move(check)); }
  toolkit::Form& Convert() { return Window("frmConvert"); }
  std::string TypedName() { return Convert().Get<toolkit::TextBox>("txtFileName").Text(); }
};

TEST_F(ConvertTest, LayoutAtLoadAndAnEmptyBoxDoesNothing) {
  WriteFile("ZETA.DAT", kThreeLines);
  WriteFile("OTHER.BIN", "");
  const auto before = Snapshot();
  StartAndOpen();
  bool checked = false;
  Then([&] {
    checked = true;
    EXPECT_TRUE(Shown("frmConvert"));
    EXPECT_EQ(App().ModalWindow(), &Convert());
    EXPECT_TRUE(Shown("frmQuote"));  // stays on screen behind it
    // The fixed double-line frame with its caption.
    EXPECT_EQ(Glyph(kTop, kLeft), U'╔') << Dump();
    EXPECT_EQ(Glyph(kBottom, kRight), U'╝');
    EXPECT_GT(ColumnOf(kTop, "Convert to Binary"), kLeft);
    EXPECT_EQ(Convert().Get<toolkit::FileListBox>("filConvert").Items(),
              (std::vector<std::string>{"ALPHA.DAT", "ZETA.DAT"}));
    EXPECT_EQ(ColumnOf(kListTop + 1, "ALPHA.DAT"), kNameCol);
    EXPECT_GE(ColumnOf(kConvertRow, "Convert", kDialogClientLeft + 20), 0);
    EXPECT_GE(ColumnOf(kCancelRow, "Cancel", kDialogClientLeft + 20), 0);
    // The progress labels are invisible at load.
    EXPECT_EQ(ColumnOf(kCompleteRow, "% Complete"), -1);
    EXPECT_EQ(FocusName("frmConvert"), "filConvert");
  });
  Screen().Click(kConvertRow, kConvertCol);
  Then([&] {
    EXPECT_TRUE(Shown("frmConvert"));
    EXPECT_EQ(Snapshot(), before);
  });
  Screen().Click(kCancelRow, kCancelCol);
  Run();
  EXPECT_TRUE(checked);
  EXPECT_FALSE(Loaded("frmConvert"));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ConvertTest, TabOrderIsListNameCancelConvert) {
  StartAndOpen();
  std::vector<std::string> seen;
  Then([&] { seen.push_back(FocusName("frmConvert")); });
  for (int i = 0; i < 4; ++i) {
    Screen().Key(toolkit::Key::Tab);
    Then([&] { seen.push_back(FocusName("frmConvert")); });
  }
  Screen().Click(kCancelRow, kCancelCol);
  Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"filConvert", "txtFileName", "cmdCancel", "cmdConvert",
                                            "filConvert"}));
}

TEST_F(ConvertTest, AClickInTheListFillsTheBox) {
  WriteFile("ZETA.DAT", kThreeLines);
  StartAndOpen();
  ClickEntry(1);
  Then([&] {
    EXPECT_EQ(TypedName(), "ZETA.DAT");
    EXPECT_EQ(At(kNameRow, kNameCol, 8), "ZETA.DAT") << Dump();
  });
  Screen().Click(kCancelRow, kCancelCol);
  Run();
}

TEST_F(ConvertTest, ConvertWritesTheBinaryFileShowingTheProgressThenCloses) {
  WriteFile("ZETA.DAT", kThreeLines);
  StartAndOpen();
  // What the two labels show in every frame painted during the conversion.
  std::vector<std::string> progress;
  bool complete_always_shown = true;
  ClickEntry(1);
  Then([&] {
    Screen().on_present = [&] {
      const std::string shown = At(kProgressRow, kLabelCol, 12);
      if (shown == std::string(12, ' '))
        return;
      if (!progress.empty() && progress.back() == shown)
        return;
      progress.push_back(shown);
      // Each percentage appears under "% Complete".
      complete_always_shown =
          complete_always_shown && At(kCompleteRow, kLabelCol, 12) == "% Complete  ";
    };
  });
  Screen().Click(kConvertRow, kConvertCol);
  Run();
  Screen().on_present = nullptr;

  EXPECT_EQ(progress, (std::vector<std::string>{" 16%        ", " 33%        ", " 50%        ",
                                                " 66%        ", " 83%        ", " 100%       "}));
  EXPECT_TRUE(complete_always_shown);
  EXPECT_FALSE(Loaded("frmConvert"));
  EXPECT_EQ(ColumnOf(kCompleteRow, "% Complete"), -1) << Dump();
  // The binary file: header, count 3, index, scrambled lines: 45 bytes.
  const auto binary = ReadFile("ZETA.BIN");
  ASSERT_TRUE(binary.has_value());
  EXPECT_EQ(binary->size(), 45u);
  EXPECT_EQ(binary->substr(0, 24), std::string("Quote Binary File 1.20\x03\x00", 24));
  // The main window is as it was and takes input again.
  EXPECT_EQ(Text1(), "From alpha.");
  EXPECT_EQ(ReadFile("QUOTE.FIL"), "ALPHA.DAT\r\n");
  // The next File, New Quote File lists the new file.
  ChooseMenu(U'f', U'n');
  Run();
  ASSERT_TRUE(Shown("frmNewFile"));
  EXPECT_EQ(Window("frmNewFile").Get<toolkit::FileListBox>("FileList").Items(),
            (std::vector<std::string>{"ALPHA.DAT", "ZETA.BIN", "ZETA.DAT"}));
}

TEST_F(ConvertTest, ASecondConvertShowsAnEmptyBoxAndAListReadAfresh) {
  WriteFile("ZETA.DAT", kThreeLines);
  StartAndOpen();
  ClickEntry(1);
  Screen().Click(kConvertRow, kConvertCol);
  Run();
  ASSERT_TRUE(ReadFile("ZETA.BIN").has_value());
  WriteFile("NEW.DAT", kThreeLines);
  ChooseMenu(U'f', U'c');
  Then([&] {
    EXPECT_EQ(TypedName(), "");
    EXPECT_EQ(Convert().Get<toolkit::FileListBox>("filConvert").Items(),
              (std::vector<std::string>{"ALPHA.DAT", "NEW.DAT", "ZETA.DAT"}));
  });
  Screen().Click(kCancelRow, kCancelCol);
  Run();
}

// A typed name is used as typed: the last three characters become "BIN".
struct TypedCase {
  const char* typed;
  const char* source;  // the file on disk that the typed name reaches
  const char* target;  // the entry written
};

class TypedNames : public ConvertTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNames, NameTheBinaryFile) {
  WriteFile(GetParam().source, kThreeLines);
  StartAndOpen();
  Screen().Click(kNameRow, kNameCol);
  Screen().Type(GetParam().typed);
  Screen().Click(kConvertRow, kConvertCol);
  Run();
  EXPECT_FALSE(Loaded("frmConvert"));
  const auto snapshot = Snapshot();
  EXPECT_EQ(snapshot.at(GetParam().source), kThreeLines);
  ASSERT_TRUE(snapshot.contains(GetParam().target)) << GetParam().typed;
  EXPECT_EQ(snapshot.at(GetParam().target).size(), 45u);
}

const TypedCase kTypedCases[] = {
    {"famous.dat", "FAMOUS.DAT", "famous.BIN"},
    {"LIST.TX", "LIST.TX", "LISTBIN"},
    {"MYQUOTES", "MYQUOTES", "MYQUOBIN"},
    {"old/FAMOUS.DAT", "old/FAMOUS.DAT", "old/FAMOUS.BIN"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TypedNames, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ConvertTest, AnExistingBinaryFileOfTheTargetNameIsWrittenOver) {
  WriteFile("ZETA.DAT", kThreeLines);
  WriteFile("ZETA.BIN", std::string(100, 'x'));
  StartAndOpen();
  ClickEntry(1);
  Screen().Click(kConvertRow, kConvertCol);
  Run();
  const auto binary = ReadFile("ZETA.BIN");
  ASSERT_TRUE(binary.has_value());
  EXPECT_EQ(binary->substr(0, 22), "Quote Binary File 1.20");
}

// Cancel and Close write nothing and bring the main window back unchanged.
class CancellingAConversion : public ConvertTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(CancellingAConversion, ChangesNothingOnDisk) {
  WriteFile("ZETA.DAT", kThreeLines);
  const auto before = Snapshot();
  StartAndOpen();
  ClickEntry(1);
  const std::string way = GetParam();
  if (way == "Cancel") {
    Screen().Click(kCancelRow, kCancelCol);
  } else if (way == "CtrlF4") {
    Screen().Key(toolkit::Key::F4, false, /*ctrl=*/true);
  } else {
    // Esc is Cancel, never Convert, whatever has the focus.
    const int tabs = way == "EscInTheList" ? 0 : way == "EscInTheNameBox" ? 1 : 3;
    for (int tab = 0; tab < tabs; ++tab)
      Screen().Key(toolkit::Key::Tab);
    Then([this, tabs, way] {
      const char* focus = tabs == 0 ? "filConvert" : tabs == 1 ? "txtFileName" : "cmdConvert";
      EXPECT_EQ(FocusName("frmConvert"), focus) << way;
      EXPECT_EQ(TypedName(), "ZETA.DAT") << way;
    });
    Screen().Key(toolkit::Key::Escape);
  }
  Run();
  EXPECT_FALSE(Loaded("frmConvert"));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Text1(), "From alpha.");
  EXPECT_TRUE(Shown("frmQuote"));
}

INSTANTIATE_TEST_SUITE_P(Ways, CancellingAConversion,
                         ::testing::Values("Cancel", "CtrlF4", "EscInTheList", "EscInTheNameBox",
                                           "EscOnConvert"),
                         [](const auto& info) { return std::string(info.param); });

// The status line names the keys of the window and of its focus: the list's
// arrows (Enter does nothing there), each button's Enter by its caption, and
// Esc, which cancels.
TEST_F(ConvertTest, TheStatusLineNamesTheKeysThatWorkWhereTheFocusIs) {
  StartAndOpen();
  std::vector<std::string> seen;
  auto status = [&] {
    Then([&] {
      const std::string row = Screen().Row(24);
      seen.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    });
  };
  status();
  for (int tab = 0; tab < 3; ++tab) {
    Screen().Key(toolkit::Key::Tab);
    status();
  }
  Screen().Key(toolkit::Key::Escape);
  Run();
  const std::string window = " Tab Next  Esc Cancel  Ctrl+F4 Close  ";
  EXPECT_EQ(seen, (std::vector<std::string>{
                      window + "Up Down Select  Ctrl+C Exit",
                      window + "Ctrl+C Exit",  // the name box: typed text
                      window + "Enter Cancel  Ctrl+C Exit",
                      window + "Enter Convert  Ctrl+C Exit",
                  }));
  EXPECT_FALSE(Loaded("frmConvert"));
}

// What cannot be converted ends the program with the failure's message.
struct FailureCase {
  const char* typed;
  const char* message;
};

class FailingConversions : public ConvertTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingConversions, EndTheProgram) {
  WriteFile("SELF.BIN", "not a collection");
  StartAndOpen();
  Screen().Click(kNameRow, kNameCol);
  Screen().Type(GetParam().typed);
  Screen().Click(kConvertRow, kConvertCol);
  try {
    Run();
    ADD_FAILURE() << GetParam().typed << " was converted";
  } catch (const platform::Failure& failure) {
    EXPECT_STREQ(failure.what(), GetParam().message) << GetParam().typed;
  }
  EXPECT_EQ(ReadFile("SELF.BIN"), "not a collection");
}

const FailureCase kFailureCases[] = {
    {"MISSING.DAT", platform::msg::kFileNotFound},
    {"NODIR/MISSING.DAT", platform::msg::kPathNotFound},
    {"SELF.BIN", platform::msg::kFileAlreadyOpen},  // onto itself: refused
};

INSTANTIATE_TEST_SUITE_P(Cases, FailingConversions, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(BinaryName, ReplacesTheLastThreeCharactersOfTheTypedName) {
  EXPECT_EQ(forms::BinaryNameFor("QUOTES.DAT"), "QUOTES.BIN");
  EXPECT_EQ(forms::BinaryNameFor("old/QUOTES.TXT"), "old/QUOTES.BIN");
  EXPECT_EQ(forms::BinaryNameFor("ABC"), "BIN");
  EXPECT_EQ(forms::BinaryNameFor("..DAT"), "..BIN");  // a name, not a step up
  // Too short to have three to replace, or stepping out of the directory.
  for (const char* typed : {"AB", "A", "../X.DAT", "old/../../X.DAT", "..", "old/.."}) {
    try {
      forms::BinaryNameFor(typed);
      ADD_FAILURE() << typed << " was accepted";
    } catch (const platform::Failure& failure) {
      EXPECT_STREQ(failure.what(), platform::msg::kBadFileName) << typed;
      EXPECT_EQ(failure.site().module, kConvertModule);
    }
  }
}

// A short or climbing name is refused before anything is read or written,
// and nothing appears outside the program directory. The program directory
// is a subdirectory here, so that what lands beside it is seen.
class NamesOutsideTheDirectory : public ConvertTest,
                                 public ::testing::WithParamInterface<const char*> {
 protected:
  std::string WindowsDirectory() const override { return Dir() + "prog/"; }
};

TEST_P(NamesOutsideTheDirectory, AreRefusedAndWriteNothing) {
  WriteFile("prog/ALPHA.DAT", "Alpha Sayings\r\nFrom alpha.\r\n");
  WriteFile("prog/QUOTE.FIL", "ALPHA.DAT\r\n");
  WriteFile("prog/AB", kThreeLines);
  WriteFile("prog/A", kThreeLines);
  WriteFile("X.DAT", kThreeLines);
  const auto before = Snapshot();
  StartAndOpen();
  Screen().Click(kNameRow, kNameCol);
  Screen().Type(GetParam());
  Screen().Click(kConvertRow, kConvertCol);
  try {
    Run();
    ADD_FAILURE() << GetParam() << " was converted";
  } catch (const platform::Failure& failure) {
    EXPECT_STREQ(failure.what(), platform::msg::kBadFileName) << GetParam();
  }
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesOutsideTheDirectory,
                         ::testing::Values("AB", "A", "../X.DAT", "sub/../../X.DAT"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace forms_test
