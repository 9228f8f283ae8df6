/*
 * Sets up a scratch directory holding the program under its own file name, then reads, writes and
 * lists the files beside it. Callers pass bare names, which File() joins to the directory before
 * the shared file helpers see them. FileOutputRun() only fills in the options; the caller still
 * has to run them.
 */
#include "program_directory.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace reliability {

TempProgramDirectory::TempProgramDirectory(const std::string& program_file)
    : program_name_(fs::path(program_file).filename().string()) {
  // A hard link cannot cross file systems, so its error is caught in ec and a real copy is made
  // instead. If that fails too, copy_file throws and the constructor with it.
  std::error_code ec;
  fs::create_hard_link(program_file, program(), ec);
  if (ec)
    fs::copy_file(program_file, program());
}

void TempProgramDirectory::Write(const std::string& name, const std::string& bytes) const {
  testing_support::WriteBytes(File(name), bytes);
}

std::string TempProgramDirectory::Read(const std::string& name) const {
  return testing_support::ReadBytes(File(name));
}

bool TempProgramDirectory::Exists(const std::string& name) const {
  return testing_support::Exists(File(name));
}

void TempProgramDirectory::Remove(const std::string& name) const {
  std::error_code ec;
  fs::remove(File(name), ec);
}

std::set<std::string> TempProgramDirectory::Names() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path()))
    names.insert(entry.path().filename().string());
  return names;
}

std::map<std::string, std::string> TempProgramDirectory::Contents() const {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(path())) {
    const std::string name = entry.path().filename().string();
    // Subdirectories are skipped as well as the program, so comparing two results shows changes in
    // plain files only.
    if (name != program_name_ && entry.is_regular_file())
      contents[name] = Read(name);
  }
  return contents;
}

testing_support::ProcessOptions TempProgramDirectory::FileOutputRun() const {
  testing_support::ProcessOptions options;
  options.argv.push_back(program());
  options.argv.emplace_back("/F");
  options.cwd.assign(1, '/');  // the root: never the program directory
  return options;
}

}  // namespace reliability
