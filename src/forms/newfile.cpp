#include "forms/newfile.h"

#include <utility>

#include "forms/frmquote.h"
#include "quotes/collection.h"
#include "quotes/quote_source.h"

namespace forms {

using toolkit::Align;
using toolkit::BorderStyle;
using toolkit::ControlKind;

namespace {
// Places in this window's code, for the failure report.
// The module its failures name.
constexpr platform::Module kNewFileModule{0x0003, "NEWFILE"};
constexpr platform::Site kWritePointerFile{kNewFileModule, 0x0010};
// A name the pointer file cannot hold (quotes::PointerFileCanHold) is not
// offered rather than refused after it was chosen.
bool FitsInPointerFile(const std::string& name) {
  return quotes::PointerFileCanHold(name);
}
}  // namespace

const toolkit::FormTable& FrmNewFile::Table() {
  static const toolkit::FormTable table{
      .name = kName,
      .caption = "Choose Quote File",
      .rect = {.top = 3, .left = 15, .height = 17, .width = 42},
      .border = BorderStyle::SizableSingle,
      .control_box = true,
      .min_button = true,
      .max_button = true,
      .controls =
          {
              {.kind = ControlKind::FileListBox,
               .name = "FileList",
               .text = quotes::kCollectionPatterns,  // the directory is set at run time
               .rect = {.top = 4, .left = 19, .height = 10, .width = 16},
               .tab_index = 0},
              {.kind = ControlKind::CommandButton,
               .name = "btnNewFileOK",
               .text = "OK",
               .rect = {.top = 6, .left = 5, .height = 3, .width = 12},
               .tab_index = 1},
              {.kind = ControlKind::CommandButton,
               .name = "NewFileCancel",
               .text = "Cancel",
               .rect = {.top = 9, .left = 5, .height = 3, .width = 12},
               .tab_index = 2},
              {.kind = ControlKind::Label,
               .name = "Label1",
               .text = "Pick New Quote Data File then Click 'OK'",
               .rect = {.top = 2, .left = 4, .height = 4, .width = 12},
               .tab_index = 3,
               .align = Align::Center},
              {.kind = ControlKind::TextBox,
               .name = "txtNewFileName",
               .text = "",
               .rect = {.top = 1, .left = 19, .height = 3, .width = 16},
               .tab_index = 4,
               .multiline = false,
               .vscroll = false,
               .hscroll = false,
               .border = 1},
          },
      .menus = {},  // no menu bar
  };
  return table;
}

FrmNewFile::FrmNewFile(toolkit::Application& app)
    : toolkit::Form(app, Table()),
      file_list_(Get<toolkit::FileListBox>("FileList")),
      txt_new_file_name_(Get<toolkit::TextBox>("txtNewFileName")) {
  file_list_.SetNameFilter(FitsInPointerFile);
  file_list_.OnClick = [this] { FileList_Click(); };
  file_list_.OnDblClick = [this] { FileList_DblClick(); };
  Get<toolkit::CommandButton>("btnNewFileOK").OnClick = [this] { btnNewFileOK_Click(); };
  Get<toolkit::CommandButton>("NewFileCancel").OnClick = [this] { NewFileCancel_Click(); };
  // Closing the window is the same as Cancel.
  OnClose = [this] { NewFileCancel_Click(); };
  // Esc is Cancel too, as in every dialog people know; never OK.
  OnKey = [this](const toolkit::KeyEvent& key) {
    if (key.key != toolkit::Key::Escape || key.alt || key.ctrl || key.shift)
      return false;
    NewFileCancel_Click();
    return true;
  };
  SetKeyHints({{"Esc", "Cancel"}});
  // Enter in the list records the entry, as OK does.
  file_list_.SetEnterHint("OK");
}

void FrmNewFile::SetDirectory(std::string directory, platform::Site site) {
  listing_.Point(std::move(directory), site, Visible());
}

void FrmNewFile::ShowListed() {
  listing_.ListPending();
  Show();
}

void FrmNewFile::RefreshList(platform::Site site) {
  file_list_.Refresh(site);
}

void FrmNewFile::FileList_Click() {
  txt_new_file_name_.SetText(file_list_.FileName());
}

void FrmNewFile::FileList_DblClick() {
  btnNewFileOK_Click();
}

void FrmNewFile::btnNewFileOK_Click() {
  // Only a name picked from the list is recorded, never one merely typed.
  if (file_list_.FileName().empty())
    return;
  // The box shows the chosen name, and the box's text is what gets recorded.
  txt_new_file_name_.SetText(file_list_.FileName());
  // The pointer file lies beside the listed files, which are the program's.
  quotes::WritePointerFile(file_list_.Path(), txt_new_file_name_.Text(), kWritePointerFile);
  // Unloading is deferred, so this procedure still runs to its end.
  Unload();
  // A fresh main window, whose Load shows a quotation from the new choice
  // (and loads this window again, hidden), shown modeless as at the start.
  app().Load<FrmQuote>().Show();
}

void FrmNewFile::NewFileCancel_Click() {
  // Back to a fresh main window, recording nothing.
  Unload();
  app().Load<FrmQuote>().Show();
}

}  // namespace forms
