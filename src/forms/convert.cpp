#include "forms/convert.h"

#include <algorithm>
#include <utility>

#include "forms/newfile.h"
#include "platform/failure.h"
#include "quotes/collection.h"
#include "quotes/converter.h"

namespace forms {

using toolkit::Align;
using toolkit::BorderStyle;
using toolkit::ControlKind;

namespace {
// Places in this window's code, for the failure report.
// The module its failures name.
constexpr platform::Module kConvertModule{0x0004, "CONVERT"};
constexpr platform::Site kListTextFiles{kConvertModule, 0x0010};
constexpr platform::Site kBinaryName{kConvertModule, 0x0020};
constexpr platform::Site kRefreshNewFiles{kConvertModule, 0x0030};
}  // namespace

const toolkit::FormTable& FrmConvert::Table() {
  static const toolkit::FormTable table{
      .name = kName,
      .caption = "Convert to Binary",
      .rect = {.top = 3, .left = 15, .height = 15, .width = 38},
      .border = BorderStyle::FixedDouble,
      .control_box = true,
      .min_button = false,
      .max_button = false,
      .controls =
          {
              {.kind = ControlKind::FileListBox,
               .name = "filConvert",
               .text = quotes::kTextCollectionPattern,  // the directory is set by Form_Load
               .rect = {.top = 4, .left = 2, .height = 8, .width = 16},
               .tab_index = 0},
              {.kind = ControlKind::TextBox,
               .name = "txtFileName",
               .text = "",
               .rect = {.top = 1, .left = 2, .height = 3, .width = 16},
               .tab_index = 1,
               .multiline = false,
               .vscroll = false,
               .hscroll = false,
               .border = 1},
              {.kind = ControlKind::CommandButton,
               .name = "cmdCancel",
               .text = "Cancel",
               .rect = {.top = 5, .left = 20, .height = 3, .width = 12},
               .tab_index = 2},
              {.kind = ControlKind::CommandButton,
               .name = "cmdConvert",
               .text = "Convert",
               .rect = {.top = 2, .left = 20, .height = 3, .width = 12},
               .tab_index = 3},
              {.kind = ControlKind::Label,
               .name = "lblComplete",
               .text = "% Complete",
               .rect = {.top = 9, .left = 20, .height = 1, .width = 12},
               .tab_index = 4,
               .visible = false,
               .align = Align::Left},
              {.kind = ControlKind::Label,
               .name = "lblProgress",
               .text = "",
               .rect = {.top = 10, .left = 20, .height = 1, .width = 12},
               .tab_index = 5,
               .visible = false,
               .align = Align::Left},
          },
      .menus = {},  // no menu bar
  };
  return table;
}

std::string BinaryNameFor(const std::string& typed) {
  // The three characters replaced are the typed name's own: taken from the
  // whole path, a shorter name would eat into the directory's name and the
  // file would land beside the program directory instead of in it.
  if (typed.size() < 3)
    throw platform::Failure(platform::msg::kBadFileName, kBinaryName);
  // A ".." step would leave the program directory and its subdirectories.
  for (std::size_t start = 0; start <= typed.size();) {
    const std::size_t end = std::min(typed.find('/', start), typed.size());
    if (typed.compare(start, end - start, "..") == 0)
      throw platform::Failure(platform::msg::kBadFileName, kBinaryName);
    start = end + 1;
  }
  return typed.substr(0, typed.size() - 3) + "BIN";
}

std::string ProgressCaption(int percent) {
  return " " + std::to_string(percent) + "%";
}

FrmConvert::FrmConvert(toolkit::Application& app, std::string program_directory)
    : toolkit::Form(app, Table()),
      program_directory_(std::move(program_directory)),
      fil_convert_(Get<toolkit::FileListBox>("filConvert")),
      txt_file_name_(Get<toolkit::TextBox>("txtFileName")),
      lbl_complete_(Get<toolkit::Label>("lblComplete")),
      lbl_progress_(Get<toolkit::Label>("lblProgress")) {
  fil_convert_.OnClick = [this] { filConvert_Click(); };
  Get<toolkit::CommandButton>("cmdConvert").OnClick = [this] { cmdConvert_Click(); };
  Get<toolkit::CommandButton>("cmdCancel").OnClick = [this] { cmdCancel_Click(); };
  // Closing the window is the same as Cancel.
  OnClose = [this] { cmdCancel_Click(); };
  // Esc is Cancel too, as in every dialog people know; never Convert.
  OnKey = [this](const toolkit::KeyEvent& key) {
    if (key.key != toolkit::Key::Escape || key.alt || key.ctrl || key.shift)
      return false;
    cmdCancel_Click();
    return true;
  };
  SetKeyHints({{"Esc", "Cancel"}});
}

void FrmConvert::SetDirectory(std::string directory, platform::Site site) {
  listing_.Point(std::move(directory), site, Visible());
}

void FrmConvert::ShowListedModal() {
  listing_.ListPending();
  ShowModal();
}

void FrmConvert::Form_Load() {
  fil_convert_.SetPath(program_directory_, kListTextFiles);
}

void FrmConvert::filConvert_Click() {
  txt_file_name_.SetText(fil_convert_.FileName());
}

void FrmConvert::cmdConvert_Click() {
  const std::string& name = txt_file_name_.Text();
  // With no name there is nothing to convert; the window stays open for one.
  if (name.empty())
    return;
  // The name as typed, picked from the list or not, names a file of the
  // program directory; the binary file goes beside it.
  const std::string text_path = program_directory_ + name;
  const std::string binary_path = program_directory_ + BinaryNameFor(name);

  // No input is taken until the conversion returns, so the two labels are
  // painted at once to show how far it has got.
  quotes::ConvertProgress progress;
  progress.writing_started = [this] {
    lbl_complete_.SetVisible(true);
    lbl_progress_.SetVisible(true);
  };
  progress.percent_shown = [this](int percent) {
    lbl_progress_.SetCaption(ProgressCaption(percent));
  };
  progress.finished = [this] {
    lbl_complete_.SetVisible(false);
    lbl_progress_.SetVisible(false);
  };
  quotes::ConvertToBinary(text_path, binary_path, progress);

  // Unloading ends the modal show that File, Convert waits in.
  Unload();
  // So that the New quote file window lists the new binary file next time.
  app().Load<FrmNewFile>().RefreshList(kRefreshNewFiles);
}

void FrmConvert::cmdCancel_Click() {
  Unload();
}

}  // namespace forms
