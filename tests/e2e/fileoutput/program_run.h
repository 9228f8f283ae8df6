// Runs a copy of the real program from a program directory of its own, started
// from another current directory, without a terminal, and collects what it
// leaves: how it ended and what it printed.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/scratch_directory.h"
#include "tests/support/process_runner.h"

namespace testing_support {

class ProgramDirectory {
 public:
  // The program directory is `subdirectory` (created) inside a scratch
  // directory, or the scratch directory itself.
  explicit ProgramDirectory(const std::string& subdirectory = "")
      : path_(subdirectory.empty() ? directory_.path() : directory_ / subdirectory + "/") {
    std::filesystem::create_directories(path_);
    std::filesystem::copy_file(VELMORA_BINARY, program());
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }
  std::string program() const { return path_ + "velmora"; }

  // Runs the program (or `via`, a link to it) with `arguments` from a fresh,
  // empty current directory, which it checks is still empty afterwards.
  ProcessResult Run(const std::vector<std::string>& arguments, const std::string& via = "") const {
    ScratchDirectory elsewhere;
    ProcessOptions options;
    options.argv.push_back(via.empty() ? program() : via);
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.cwd = elsewhere.path();
    options.deadline = std::chrono::seconds(30);
    ProcessResult result = RunProcess(options);
    left_in_current_directory_ = EntriesOf(elsewhere.path());
    return result;
  }
  const std::vector<std::string>& LeftInCurrentDirectory() const {
    return left_in_current_directory_;
  }

 private:
  ScratchDirectory directory_;
  std::string path_;
  mutable std::vector<std::string> left_in_current_directory_;
};

}  // namespace testing_support
