// The About window: modal over the main window, its labels where the layout
// puts them, "OK" the only focus and the only way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows_fixture.h"

namespace forms_test {
namespace {

using namespace cells;

constexpr int kTop = 3, kLeft = 15, kBottom = 17, kRight = 52;
constexpr int kOkRow = kDialogClientTop + 10 + 1, kOkCol = kDialogClientLeft + 12 + 6;

class AboutTest : public WindowsTest {
 public:
  void SetUp() override {
    WindowsTest::SetUp();
    WriteCollection("ALPHA.DAT", "Alpha Sayings", {"From alpha."});
    WritePointerFile("ALPHA.DAT");
  }
  // Starts the program and queues Help, About.
  void StartAndOpen() {
    Start();
    ChooseMenu(U'h', U'a');
  }
  std::vector<std::string> WindowRows() const {
    std::vector<std::string> rows;
    for (int row = kTop; row <= kBottom; ++row)
      rows.push_back(At(row, kLeft, kRight - kLeft + 1));
    return rows;
  }
};

// A centred label starts floor((width - length) / 2) cells into its
// rectangle: client (top, left), width.
struct LabelCase {
  int top, left, width;
  std::string caption;
};

TEST_F(AboutTest, OpensOverTheMainWindowWithItsLabelsCentred) {
  StartAndOpen();
  const LabelCase labels[] = {
      {1, 3, 27, "Velmora for DOS"},
      {3, 3, 28, "Version 1.20"},
      {7, 1, 34, "Quotations from the public domain"},
      {9, 3, 29, "Bugs? Use the issue tracker"},
  };
  bool checked = false;
  Screen().Then([&] {
    checked = true;
    EXPECT_TRUE(Shown("frmAbout"));
    EXPECT_TRUE(Shown("frmQuote"));
    EXPECT_EQ(App().ModalWindow(), &Window("frmAbout"));
    EXPECT_EQ(Glyph(kTop, kLeft), U'╔') << Dump();
    EXPECT_EQ(Glyph(kBottom, kRight), U'╝');
    EXPECT_GT(ColumnOf(kTop, "About"), kLeft);
    for (const auto& label : labels) {
      ASSERT_LE(label.caption.size(), static_cast<std::size_t>(label.width)) << label.caption;
      const int col = kDialogClientLeft + label.left +
                      (label.width - static_cast<int>(label.caption.size())) / 2;
      EXPECT_EQ(ColumnOf(kDialogClientTop + label.top, label.caption), col) << label.caption;
    }
    EXPECT_EQ(ColumnOf(kDialogClientTop + 3, "Version 1.20"), kDialogClientLeft + 3 + 8);
    EXPECT_GE(ColumnOf(kOkRow, "OK", kDialogClientLeft + 12), 0);
    EXPECT_LT(ColumnOf(kOkRow, "OK", kDialogClientLeft + 12), kDialogClientLeft + 24);
  });
  Screen().Key(toolkit::Key::Enter);
  Run();
  EXPECT_TRUE(checked);
  EXPECT_FALSE(Loaded("frmAbout"));
}

TEST_F(AboutTest, OkIsTheOnlyFocusAndWindowKeysAreIgnored) {
  StartAndOpen();
  std::vector<std::string> focus;
  Screen().Then([&] { focus.push_back(FocusName("frmAbout")); });
  Screen().Key(toolkit::Key::Tab);
  Screen().Then([&] { focus.push_back(FocusName("frmAbout")); });
  Screen().Key(toolkit::Key::BackTab);
  Screen().Then([&] { focus.push_back(FocusName("frmAbout")); });
  // No window menu, no Close by key.
  Screen().Key(toolkit::Key::F4, false, /*ctrl=*/true);
  Screen().Char(U' ', /*alt=*/true);
  Screen().Then([&] {
    EXPECT_TRUE(Shown("frmAbout")) << Dump();
    EXPECT_EQ(ColumnOf(kTop + 1, "Close"), -1);
  });
  Screen().Click(kOkRow, kOkCol);
  Run();
  EXPECT_EQ(focus, (std::vector<std::string>{"cmdOK", "cmdOK", "cmdOK"}));
  EXPECT_FALSE(Loaded("frmAbout"));
}

// Esc closes it as OK does; the status line names both keys, the button's by
// the caption the user reads on it.
TEST_F(AboutTest, EscClosesItAsOkDoes) {
  StartAndOpen();
  std::string status;
  Screen().Then([&] {
    const std::string row = Screen().Row(24);
    status = row.substr(0, row.find_last_not_of(' ') + 1);
  });
  Screen().Key(toolkit::Key::Escape);
  EXPECT_TRUE(Run());
  EXPECT_EQ(status, " Esc Close  Enter OK  Ctrl+C Exit");
  EXPECT_FALSE(Loaded("frmAbout"));
  EXPECT_TRUE(Shown("frmQuote"));
  EXPECT_EQ(Text1(), "From alpha.");
  // Back on the main window Esc does nothing: it has no dialog to close.
  Screen().Key(toolkit::Key::Escape);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Shown("frmQuote"));
  EXPECT_EQ(Text1(), "From alpha.");
}

TEST_F(AboutTest, TheMainWindowTakesNoInputMeanwhileAndReturnsWithTheSameQuotation) {
  StartAndOpen();
  // "That's Enough" lies partly outside the About window (row 18).
  Screen().Click(kQuoteClientTop + 11 + 2, kQuoteClientLeft + 40 + 14);
  Screen().Then([&] { EXPECT_TRUE(Shown("frmAbout")); });
  Screen().Click(kOkRow, kOkCol);
  EXPECT_TRUE(Run());
  EXPECT_FALSE(App().Ended());
  EXPECT_EQ(Text1(), "From alpha.");
  // And it takes input again: Another One... reads the collection anew.
  WriteCollection("ALPHA.DAT", "Alpha Sayings", {"Again."});
  Screen().Key(toolkit::Key::Enter);
  Run();
  EXPECT_EQ(Text1(), "Again.");
}

TEST_F(AboutTest, ASecondShowingLooksLikeTheFirst) {
  StartAndOpen();
  std::vector<std::string> first, second;
  Screen().Then([&] { first = WindowRows(); });
  Screen().Key(toolkit::Key::Enter);
  ChooseMenu(U'h', U'a');
  Screen().Then([&] { second = WindowRows(); });
  Screen().Key(toolkit::Key::Enter);
  Run();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace forms_test
