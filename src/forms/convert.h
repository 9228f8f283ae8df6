// frmConvert, "Convert to Binary": turns a text collection of the program
// directory into a binary one, showing the progress. Module CONVERT.
#pragma once

#include <string>

#include "forms/deferred_listing.h"
#include "platform/failure.h"
#include "toolkit/toolkit.h"

namespace forms {

class FrmConvert : public toolkit::Form {
 public:
  static constexpr const char* kName = "frmConvert";
  static const toolkit::FormTable& Table();

  // `program_directory` holds the text collections and receives the binary
  // ones; it ends with '/' or is empty.
  FrmConvert(toolkit::Application& app, std::string program_directory);

  // What the main window asks of this one, reached through
  // app.Load<FrmConvert>(), which loads it hidden when it is not loaded:
  // points filConvert at `directory`, whose listing is read at once while
  // the window is shown, else when ShowListedModal next shows it; a listing
  // that fails is reported at the caller's `site`.
  void SetDirectory(std::string directory, platform::Site site);
  // Reads the listing a hidden window was pointed at, then shows the window
  // modal.
  void ShowListedModal();

  void Form_Load() override;
  void filConvert_Click();
  void cmdConvert_Click();
  void cmdCancel_Click();

 private:
  std::string program_directory_;
  toolkit::FileListBox& fil_convert_;
  toolkit::TextBox& txt_file_name_;
  toolkit::Label& lbl_complete_;
  toolkit::Label& lbl_progress_;
  DeferredListing listing_{fil_convert_};
};

// The binary file's name, relative to the program directory: the typed
// name with its last three characters, whatever they are, replaced by
// "BIN". A name of fewer than three characters, or one with a ".." step,
// fails with "Bad file name".
std::string BinaryNameFor(const std::string& typed);

// The caption of lblProgress for a percentage: a blank, the digits, "%".
std::string ProgressCaption(int percent);

}  // namespace forms
