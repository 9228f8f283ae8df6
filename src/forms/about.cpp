/*
 * Builds a fixed dialog from a static table and gives it one way out: the OK button and a plain
 * Esc both run cmdOK_Click, which unloads the form.
 */
#include "forms/about.h"

namespace forms {

using toolkit::Align;
using toolkit::BorderStyle;
using toolkit::ControlKind;

const toolkit::FormTable& FrmAbout::Table() {
  // Built on the first call and shared by later ones, so the returned reference stays valid after
  // the call. A control added here must fit the window: cmdOK, the lowest, ends at 10 + 3 = 13 of
  // 15 rows.
  static const toolkit::FormTable table{
      .name = kName,
      .caption = "About",
      .rect = {.top = 3, .left = 15, .height = 15, .width = 38},
      .border = BorderStyle::FixedDouble,
      .control_box = false,  // no window menu
      .min_button = false,
      .max_button = false,
      .controls =
          {
              {.kind = ControlKind::Label,
               .name = "Label1",
               .text = "Velmora for DOS",
               .rect = {.top = 1, .left = 3, .height = 1, .width = 27},
               .tab_index = 0,
               .align = Align::Center},
              {.kind = ControlKind::Label,
               .name = "Label2",
               .text = "Version 1.20",
               .rect = {.top = 3, .left = 3, .height = 1, .width = 28},
               .tab_index = 1,
               .align = Align::Center},
              {.kind = ControlKind::Label,
               .name = "Label3",
               .text = "Quotations from the public domain",  // the notice line
               .rect = {.top = 7, .left = 1, .height = 1, .width = 34},
               .tab_index = 2,
               .align = Align::Center},
              {.kind = ControlKind::Label,
               .name = "Label4",
               .text = "Bugs? Use the issue tracker",  // the contact line
               .rect = {.top = 9, .left = 3, .height = 1, .width = 29},
               .tab_index = 3,
               .align = Align::Center},
              {.kind = ControlKind::CommandButton,
               .name = "cmdOK",
               .text = "OK",
               .rect = {.top = 10, .left = 12, .height = 3, .width = 12},
               .tab_index = 4},
          },
      .menus = {},  // no menu bar
  };
  return table;
}

FrmAbout::FrmAbout(toolkit::Application& app) : toolkit::Form(app, Table()) {
  // The base constructor has already taken the table, so the button can be looked up here. The
  // string must match its .name there.
  Get<toolkit::CommandButton>("cmdOK").OnClick = [this] { cmdOK_Click(); };
  // Esc closes it as OK does, as in every dialog people know.
  OnKey = [this](const toolkit::KeyEvent& key) {
    // Only a bare Esc counts; Shift+Esc, for one, returns false and is left unhandled.
    if (key.key != toolkit::Key::Escape || key.alt || key.ctrl || key.shift)
      return false;
    cmdOK_Click();
    return true;
  };
  SetKeyHints({{"Esc", "Close"}});
}

void FrmAbout::cmdOK_Click() {
  // Unloading is deferred, so the key handler that called this can still return true. It also ends
  // the modal show begun by FrmQuote::mnuAbout_Click.
  Unload();
}

}  // namespace forms
