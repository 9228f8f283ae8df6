#include "forms/frmquote.h"

#include <algorithm>
#include <utility>

#include "forms/about.h"
#include "forms/convert.h"
#include "forms/newfile.h"
#include "quotes/quote_source.h"

namespace forms {

using toolkit::BorderStyle;
using toolkit::ControlKind;

namespace {
// Places in this window's code, for the failure report.
// The module its failures name.
constexpr platform::Module kFrmQuoteModule{0x0002, "FRMQUOTE"};
constexpr platform::Site kListNewFiles{kFrmQuoteModule, 0x0010};
constexpr platform::Site kListTextFiles{kFrmQuoteModule, 0x0020};
}  // namespace

const toolkit::FormTable& FrmQuote::Table() {
  static const toolkit::FormTable table{
      .name = kName,
      .caption = "",  // a quote file's title, set while DisplayQuote runs
      .rect = {.top = 3, .left = 4, .height = 17, .width = 74},
      .border = BorderStyle::SizableSingle,
      .control_box = true,
      .min_button = false,
      .max_button = false,
      .controls =
          {
              {.kind = ControlKind::TextBox,
               .name = "Text1",
               .text = "",
               .rect = {.top = 1, .left = 1, .height = 10, .width = 69},
               .tab_index = 2,
               .tab_stop = false,
               .multiline = true,
               .vscroll = true,
               .hscroll = false,
               .border = 1},
              {.kind = ControlKind::CommandButton,
               .name = "cmdAnother",
               .text = "Another One...",
               .rect = {.top = 11, .left = 11, .height = 3, .width = 17},
               .tab_index = 0},
              {.kind = ControlKind::CommandButton,
               .name = "cmdEnough",
               .text = "That's Enough",
               .rect = {.top = 11, .left = 40, .height = 3, .width = 17},
               .tab_index = 1},
          },
      .menus =
          {
              {.name = "mnuFile",
               .caption = "&File",
               .items = {{.name = "mnuNewFile", .caption = "&New Quote File"},
                         {.name = "mnuConvert", .caption = "&Convert"},
                         {.name = "mnuExit", .caption = "E&xit"}}},
              {.name = "mnuHelp",
               .caption = "&Help",
               .items = {{.name = "mnuAbout", .caption = "&About"}}},
          },
  };
  return table;
}

FrmQuote::FrmQuote(toolkit::Application& app, std::string program_directory)
    : toolkit::Form(app, Table()),
      program_directory_(std::move(program_directory)),
      text1_(Get<toolkit::TextBox>("Text1")) {
  Get<toolkit::CommandButton>("cmdAnother").OnClick = [this] { cmdAnother_Click(); };
  Get<toolkit::CommandButton>("cmdEnough").OnClick = [this] { cmdEnough_Click(); };
  Menu("mnuNewFile").OnClick = [this] { mnuNewFile_Click(); };
  Menu("mnuConvert").OnClick = [this] { mnuConvert_Click(); };
  Menu("mnuExit").OnClick = [this] { mnuExit_Click(); };
  Menu("mnuAbout").OnClick = [this] { mnuAbout_Click(); };
  // Closing the main window ends the program, as File, Exit does.
  OnClose = [this] { mnuExit_Click(); };
  // Text1 is off the Tab path; these keys read a long quotation whatever
  // has the focus.
  OnKey = [this](const toolkit::KeyEvent& key) { return ScrollText1(key); };
  SetKeyHints({{"PgUp PgDn", "Scroll"}});
}

bool FrmQuote::ScrollText1(const toolkit::KeyEvent& key) {
  if (key.alt || key.shift)
    return false;
  const int page = std::max(1, text1_.TextRows());  // as the box's own PgDn
  int lines = 0;
  if (!key.ctrl && key.key == toolkit::Key::PageUp)
    lines = -page;
  else if (!key.ctrl && key.key == toolkit::Key::PageDown)
    lines = page;
  else if (key.ctrl && key.key == toolkit::Key::Up)
    lines = -1;
  else if (key.ctrl && key.key == toolkit::Key::Down)
    lines = 1;
  else
    return false;
  text1_.ScrollLines(lines);
  return true;
}

void FrmQuote::Form_Load() {
  DisplayQuote();
}

void FrmQuote::DisplayQuote() {
  // Both file lists follow the program directory; reaching them loads their
  // windows, hidden, the first time.
  app().Load<FrmNewFile>().SetDirectory(program_directory_, kListNewFiles);
  app().Load<FrmConvert>().SetDirectory(program_directory_, kListTextFiles);

  const quotes::QuoteLookup lookup = quotes::ResolveQuoteSource(program_directory_, true);
  // Only a reader that ran gives a title; otherwise the caption keeps its text.
  if (lookup.title)
    SetCaption(*lookup.title);

  if (!lookup.pointerFileFound) {
    text1_.SetText(quotes::kNoQuoteFileMessage);
  } else {
    text1_.SetText(lookup.quote);
  }
}

void FrmQuote::cmdAnother_Click() {
  DisplayQuote();
}

void FrmQuote::cmdEnough_Click() {
  app().End();
}

void FrmQuote::mnuNewFile_Click() {
  // Loaded already (hidden) after the first DisplayQuote.
  app().Load<FrmNewFile>().ShowListed();
  // The main window steps aside; it comes back as a fresh load.
  Unload();
}

void FrmQuote::mnuConvert_Click() {
  app().Load<FrmConvert>().ShowListedModal();
}

void FrmQuote::mnuExit_Click() {
  app().End();
}

void FrmQuote::mnuAbout_Click() {
  app().Load<FrmAbout>().ShowModal();
}

}  // namespace forms
