/*
 * Gives each test a throwaway program directory and an application that draws on an in-memory
 * screen of 25 rows by 80 columns. SetUp registers the windows against that directory; a test then
 * writes its files, calls Start, queues keys or clicks and calls Run to have them handled. Results
 * are read from two sides: the forms, through the application, and the screen's cells, through a
 * pointer to the screen the application owns.
 */
#include "windows_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "forms/windows.h"

namespace forms_test {

namespace fs = std::filesystem;

void WindowsTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "velmora-forms-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so afterwards `pattern` holds the name of the directory
  // really made.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern + "/";

  auto screen = std::make_unique<WatchedScreen>(toolkit::Size{25, 80});
  // Taken before the move: the application owns the screen from then on, and this pointer is good
  // only until TearDown resets app_.
  screen_ = screen.get();
  app_ = std::make_unique<toolkit::Application>(std::move(screen));
  forms::RegisterWindows(*app_, WindowsDirectory());
}

void WindowsTest::TearDown() {
  app_.reset();
  std::error_code ignored;
  // A test may have taken away rights on the directory, and without them remove_all could not
  // empty it.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir_, ignored);
}

void WindowsTest::WriteFile(const std::string& name, const std::string& bytes) {
  const fs::path path = fs::path(dir_) / name;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

std::optional<std::string> WindowsTest::ReadFile(const std::string& name) const {
  std::ifstream in(fs::path(dir_) / name, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WindowsTest::RemoveFile(const std::string& name) {
  fs::remove(fs::path(dir_) / name);
}

std::map<std::string, std::string> WindowsTest::Snapshot() const {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    const std::string name = fs::relative(entry.path(), dir_).string();
    // Directories carry a marker instead of contents, and a file that cannot be opened shows as
    // "?", so comparing two snapshots also notices added or vanished folders.
    entries[name] = entry.is_regular_file() ? ReadFile(name).value_or("?") : "<dir>";
  }
  return entries;
}

void WindowsTest::WriteCollection(const std::string& name, const std::string& title,
                                  const std::vector<std::string>& quotations) {
  std::string bytes = title + "\r\n";
  for (const auto& quotation : quotations)
    bytes += quotation + "\r\n";
  WriteFile(name, bytes);
}

void WindowsTest::Start() {
  app_->Load("frmQuote").Show();
  Run();
}

toolkit::Form& WindowsTest::Window(const std::string& name) {
  toolkit::Form* form = app_->FindLoaded(name);
  if (form == nullptr)
    throw std::logic_error(name + " is not loaded");
  return *form;
}

bool WindowsTest::Shown(const std::string& name) const {
  const toolkit::Form* form = app_->FindLoaded(name);
  return form != nullptr && form->Visible();
}

std::string WindowsTest::Text1() {
  return Window("frmQuote").Get<toolkit::TextBox>("Text1").Text();
}

std::string WindowsTest::MainCaption() {
  return Window("frmQuote").Caption();
}

std::string WindowsTest::FocusName(const std::string& window) {
  const toolkit::Control* focused = Window(window).FocusedControl();
  return focused == nullptr ? "" : focused->Name();
}

int WindowsTest::ColumnOf(int row, const std::string& text, int from_col) const {
  const int cells = static_cast<int>(text.size());  // the tests look for ASCII text
  // The text must fit in the row: with five letters the last start tried is column 75.
  for (int col = from_col; col + cells <= 80; ++col) {
    if (screen_->Text(row, col, cells) == text)
      return col;
  }
  return -1;
}

void WindowsTest::ClickText(const std::string& text, int first_row, int last_row) {
  for (int row = first_row; row <= last_row; ++row) {
    const int col = ColumnOf(row, text);
    if (col >= 0) {
      // Four letters found at column 10 are clicked at column 12.
      screen_->Click(row, col + static_cast<int>(text.size()) / 2);
      return;
    }
  }
  ADD_FAILURE() << "\"" << text << "\" is not on the screen:\n" << Dump();
}

}  // namespace forms_test
