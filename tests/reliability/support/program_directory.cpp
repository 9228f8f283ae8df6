#include "program_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace reliability {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

TempProgramDirectory::TempProgramDirectory(const std::string& program_file) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velmora-reliability-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
  program_name_ = fs::path(program_file).filename().string();
  std::error_code ec;
  fs::create_hard_link(program_file, program(), ec);
  if (ec)
    fs::copy_file(program_file, program());
}

TempProgramDirectory::~TempProgramDirectory() {
  std::error_code ec;
  // A test may have left a read-only directory behind; give it back first.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void TempProgramDirectory::Write(const std::string& name, const std::string& bytes) const {
  WriteWholeFile(File(name), bytes);
}

std::string TempProgramDirectory::Read(const std::string& name) const {
  return ReadWholeFile(File(name));
}

bool TempProgramDirectory::Exists(const std::string& name) const {
  return PathExists(File(name));
}

void TempProgramDirectory::Remove(const std::string& name) const {
  std::error_code ec;
  fs::remove(File(name), ec);
}

std::set<std::string> TempProgramDirectory::Names() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_))
    names.insert(entry.path().filename().string());
  return names;
}

std::map<std::string, std::string> TempProgramDirectory::Contents() const {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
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
