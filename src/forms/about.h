// frmAbout, "About": the program's name, version, notice and contact lines.
// Module ABOUT.
#pragma once

#include "toolkit/toolkit.h"

namespace forms {

class FrmAbout : public toolkit::Form {
 public:
  static constexpr const char* kName = "frmAbout";
  static const toolkit::FormTable& Table();

  explicit FrmAbout(toolkit::Application& app);

  void cmdOK_Click();
};

}  // namespace forms
