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

// The binary file's name: the text file's name with its last three
// characters, whatever they are, replaced by "BIN".
std::string BinaryPathFor(const std::string& text_path);

// The caption of lblProgress for a percentage: a blank, the digits, "%".
std::string ProgressCaption(int percent);

}  // namespace forms
