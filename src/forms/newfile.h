// frmNewFile, "Choose Quote File": picks the active collection among the
// program directory's quote files and records it in the pointer file.
// Module NEWFILE.
#pragma once

#include <string>

#include "forms/deferred_listing.h"
#include "platform/failure.h"
#include "toolkit/toolkit.h"

namespace forms {

class FrmNewFile : public toolkit::Form {
 public:
  static constexpr const char* kName = "frmNewFile";
  static const toolkit::FormTable& Table();

  explicit FrmNewFile(toolkit::Application& app);

  // What the other windows ask of this one, reached through
  // app.Load<FrmNewFile>(), which loads it hidden when it is not loaded.
  // A listing that fails is reported at the caller's `site`.
  //
  // Points FileList at `directory`: its listing is read at once while the
  // window is shown, else when ShowListed next shows it, so that the hidden
  // window lists nothing at every quotation and shows a listing as fresh.
  void SetDirectory(std::string directory, platform::Site site);
  // Reads the listing a hidden window was pointed at, then shows the window.
  void ShowListed();
  // Reads FileList's listing again, so that a file written since is listed.
  void RefreshList(platform::Site site);

  void FileList_Click();
  void FileList_DblClick();
  void btnNewFileOK_Click();
  void NewFileCancel_Click();

 private:
  toolkit::FileListBox& file_list_;
  toolkit::TextBox& txt_new_file_name_;
  DeferredListing listing_{file_list_};
};

}  // namespace forms
