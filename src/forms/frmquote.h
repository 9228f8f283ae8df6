// frmQuote, the main window: one quotation in Text1, the collection's title
// in the caption, and the File and Help menus. Module FRMQUOTE.
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace forms {

class FrmQuote : public toolkit::Form {
 public:
  static constexpr const char* kName = "frmQuote";
  static const toolkit::FormTable& Table();

  // `program_directory` holds the pointer file and the collections; it ends
  // with '/' or is empty.
  FrmQuote(toolkit::Application& app, std::string program_directory);

  // The Load event procedure: every load shows a quotation.
  void Form_Load() override;

  void DisplayQuote();
  void cmdAnother_Click();
  void cmdEnough_Click();
  void mnuNewFile_Click();
  void mnuConvert_Click();
  void mnuExit_Click();
  void mnuAbout_Click();

 private:
  // PgUp, PgDn, Ctrl+Up and Ctrl+Down scroll Text1; true when the key was one.
  bool ScrollText1(const toolkit::KeyEvent& key);

  std::string program_directory_;
  toolkit::TextBox& text1_;
};

}  // namespace forms
