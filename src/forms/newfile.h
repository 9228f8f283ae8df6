// frmNewFile, "Choose Quote File": picks the active collection among the
// program directory's quote files and records it in the pointer file.
// Module NEWFILE.
#pragma once

#include "toolkit/toolkit.h"

namespace forms {

class FrmNewFile : public toolkit::Form {
 public:
  static constexpr const char* kName = "frmNewFile";
  static const toolkit::FormTable& Table();

  explicit FrmNewFile(toolkit::Application& app);

  void FileList_Click();
  void FileList_DblClick();
  void btnNewFileOK_Click();
  void NewFileCancel_Click();
};

}  // namespace forms
