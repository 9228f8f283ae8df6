// The four windows on the toolkit's virtual screen, given a program directory
// of their own in a fresh temporary directory, as the windowed mode gives them
// the program's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/virtual_backend.h"

namespace forms_test {

// The virtual screen, with a hook that sees every frame as it is presented:
// the converter's progress is painted while its procedure still runs.
class WatchedScreen : public toolkit::VirtualBackend {
 public:
  using toolkit::VirtualBackend::VirtualBackend;
  void Present(const toolkit::CellBuffer& frame) override {
    toolkit::VirtualBackend::Present(frame);
    if (on_present)
      on_present();
  }
  void PresentChanges(const toolkit::CellBuffer& frame,
                      const std::vector<toolkit::RowSpan>& changed) override {
    toolkit::VirtualBackend::PresentChanges(frame, changed);
    if (on_present)
      on_present();
  }
  std::function<void()> on_present;
};

class WindowsTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // ---- The program directory ----
  const std::string& Dir() const { return dir_; }  // ends with '/'
  void WriteFile(const std::string& name, const std::string& bytes);
  std::optional<std::string> ReadFile(const std::string& name) const;
  void RemoveFile(const std::string& name);
  // Every entry of the directory with its contents, subdirectories included.
  std::map<std::string, std::string> Snapshot() const;
  // A text collection: the title line, then one quotation per line, CR LF.
  void WriteCollection(const std::string& name, const std::string& title,
                       const std::vector<std::string>& quotations);
  void WritePointerFile(const std::string& name) { WriteFile("QUOTE.FIL", name + "\r\n"); }

  // ---- The program ----
  // Shows frmQuote modeless, as the entry does, and handles what is queued.
  void Start();
  // Handles the queued input; false once the program has ended.
  bool Run() { return app_->RunUntilIdle(); }
  toolkit::Application& App() { return *app_; }
  WatchedScreen& Screen() { return *screen_; }
  toolkit::Form& Window(const std::string& name);  // must be loaded
  bool Loaded(const std::string& name) const { return app_->IsLoaded(name); }
  bool Shown(const std::string& name) const;
  std::string Text1();
  std::string MainCaption();
  std::string FocusName(const std::string& window);

  // ---- The screen ----
  std::string At(int row, int col, int cells) const { return screen_->Text(row, col, cells); }
  char32_t Glyph(int row, int col) const { return screen_->CellAt(row, col).glyph; }
  // The first column of `row`, from `from_col` on, where `text` starts; -1 if none.
  int ColumnOf(int row, const std::string& text, int from_col = 0) const;
  // Clicks the middle of the first place where `text` is shown, searching
  // rows [first_row, last_row].
  void ClickText(const std::string& text, int first_row = 0, int last_row = 24);
  std::string Dump() const { return screen_->Dump(); }

  // ---- Menus by keyboard ----
  void ChooseMenu(char32_t title_key, char32_t item_key) {
    screen_->Alt(title_key);
    screen_->Char(item_key);
  }

 protected:
  // The program directory the windows are made with; Dir() unless a test
  // needs another.
  virtual std::string WindowsDirectory() const { return dir_; }

 private:
  std::string dir_;
  WatchedScreen* screen_ = nullptr;
  std::unique_ptr<toolkit::Application> app_;
};

// Where the layouts put things on the 80 x 25 screen.
namespace cells {
// frmQuote: outer (3, 4) 17 x 74; client area from (5, 5).
inline constexpr int kQuoteTop = 3, kQuoteLeft = 4, kQuoteBottom = 19, kQuoteRight = 77;
inline constexpr int kQuoteClientTop = 5, kQuoteClientLeft = 5;
// frmNewFile: outer (3, 15) 17 x 42; client area from (4, 16).
inline constexpr int kNewFileClientTop = 4, kNewFileClientLeft = 16;
// frmConvert and frmAbout: outer (3, 15) 15 x 38; client area from (4, 16).
inline constexpr int kDialogClientTop = 4, kDialogClientLeft = 16;
}  // namespace cells

}  // namespace forms_test
