// A throw-away program directory: a copy of the program beside the files a
// test puts there. The program finds its files beside its own executable, so
// every test gets a directory of its own and removes it at the end.
#pragma once

#include <map>
#include <set>
#include <string>

#include "tests/platform/scratch_directory.h"
#include "tests/support/process_runner.h"

namespace reliability {

class TempProgramDirectory {
 public:
  // Copies (or hard-links) the program file into a fresh directory.
  explicit TempProgramDirectory(const std::string& program_file);

  // The directory with its trailing '/'.
  const std::string& path() const { return directory_.path(); }
  std::string program() const { return directory_ / program_name_; }
  std::string File(const std::string& name) const { return directory_ / name; }

  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void Remove(const std::string& name) const;
  // Every entry of the directory, hidden ones included.
  std::set<std::string> Names() const;
  // The bytes of every plain file but the program itself.
  std::map<std::string, std::string> Contents() const;

  // The program in its file-output mode ("/F"), run from another directory
  // so that a file landing in the current directory would be noticed.
  testing_support::ProcessOptions FileOutputRun() const;

 private:
  testing_support::ScratchDirectory directory_;
  std::string program_name_;
};

}  // namespace reliability
