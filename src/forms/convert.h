// frmConvert, "Convert to Binary": turns a text collection of the program
// directory into a binary one, showing the progress. Module CONVERT.
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace forms {

class FrmConvert : public toolkit::Form {
 public:
  static constexpr const char* kName = "frmConvert";
  static const toolkit::FormTable& Table();

  // `program_directory` holds the text collections and receives the binary
  // ones; it ends with '/' or is empty.
  FrmConvert(toolkit::Application& app, std::string program_directory);

  void Form_Load() override;
  void filConvert_Click();
  void cmdConvert_Click();
  void cmdCancel_Click();

 private:
  std::string program_directory_;
};

// The binary file's name, relative to the program directory: the typed
// name with its last three characters, whatever they are, replaced by
// "BIN". A name of fewer than three characters, or one with a ".." step,
// fails with "Bad file name".
std::string BinaryNameFor(const std::string& typed);

// The caption of lblProgress for a percentage: a blank, the digits, "%".
std::string ProgressCaption(int percent);

}  // namespace forms
