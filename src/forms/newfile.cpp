#include "forms/newfile.h"

#include "quotes/quote_source.h"

namespace forms {

using toolkit::Align;
using toolkit::BorderStyle;
using toolkit::ControlKind;

namespace {
// Places in this window's code, for the failure report.
constexpr platform::Site kWritePointerFile{platform::Module::NewFile, 0x0010};
// The pointer file holds the name on one line: a carriage return or an
// end-of-file mark in it would cut the name short when it is read back, and a
// line feed would split the line for every other reader of the file. Such a
// name is not offered rather than refused after it was chosen.
bool FitsInPointerFile(const std::string& name) {
  return name.find_first_of("\r\n\x1a") == std::string::npos;
}
}  // namespace

const toolkit::FormTable& FrmNewFile::Table() {
  static const toolkit::FormTable table{
      .name = "frmNewFile",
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
               .text = "*.BIN;*.DAT",  // the directory is set at run time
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

FrmNewFile::FrmNewFile(toolkit::Application& app) : toolkit::Form(app, Table()) {
  auto& file_list = Get<toolkit::FileListBox>("FileList");
  file_list.SetNameFilter(FitsInPointerFile);
  file_list.OnClick = [this] { FileList_Click(); };
  file_list.OnDblClick = [this] { FileList_DblClick(); };
  Get<toolkit::CommandButton>("btnNewFileOK").OnClick = [this] { btnNewFileOK_Click(); };
  Get<toolkit::CommandButton>("NewFileCancel").OnClick = [this] { NewFileCancel_Click(); };
  // Closing the window is the same as Cancel.
  OnClose = [this] { NewFileCancel_Click(); };
}

void FrmNewFile::FileList_Click() {
  Get<toolkit::TextBox>("txtNewFileName").SetText(Get<toolkit::FileListBox>("FileList").FileName());
}

void FrmNewFile::FileList_DblClick() {
  btnNewFileOK_Click();
}

void FrmNewFile::btnNewFileOK_Click() {
  auto& file_list = Get<toolkit::FileListBox>("FileList");
  auto& txtNewFileName = Get<toolkit::TextBox>("txtNewFileName");

  // Only a name picked from the list is recorded, never one merely typed.
  if (file_list.FileName().empty())
    return;
  // The box shows the chosen name, and the box's text is what gets recorded.
  txtNewFileName.SetText(file_list.FileName());
  // The pointer file lies beside the listed files, which are the program's.
  quotes::WritePointerFile(file_list.Path(), txtNewFileName.Text(), kWritePointerFile);
  // Unloading is deferred, so this procedure still runs to its end.
  Unload();
  // A fresh main window, whose Load shows a quotation from the new choice
  // (and loads this window again, hidden), shown modeless as at the start.
  toolkit::Form& frmQuote = app().Load("frmQuote");
  frmQuote.Show();
}

void FrmNewFile::NewFileCancel_Click() {
  // Back to a fresh main window, recording nothing.
  Unload();
  toolkit::Form& frmQuote = app().Load("frmQuote");
  frmQuote.Show();
}

}  // namespace forms
