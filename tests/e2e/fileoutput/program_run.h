// Runs a copy of the real program from a program directory of its own, started
// from another current directory, without a terminal, and collects what it
// leaves: its exit code and standard error.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/scratch_directory.h"

namespace testing_support {

struct RunResult {
  bool exited = false;  // false: killed by a signal or by the time limit
  int exitCode = -1;
  std::string standardError;
};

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
  RunResult Run(const std::vector<std::string>& arguments, const std::string& via = "") const {
    ScratchDirectory elsewhere;
    RunResult result = RunFrom(elsewhere.path(), via.empty() ? program() : via, arguments);
    leftInCurrentDirectory_ = EntriesOf(elsewhere.path());
    return result;
  }
  const std::vector<std::string>& leftInCurrentDirectory() const { return leftInCurrentDirectory_; }

 private:
  RunResult RunFrom(const std::string& currentDirectory, const std::string& programPath,
                    const std::vector<std::string>& arguments) const {
    int errorPipe[2];
    if (::pipe(errorPipe) != 0) {
      return {};
    }
    std::vector<std::string> argv{programPath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp;
    for (auto& a : argv) {
      argp.push_back(a.data());
    }
    argp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();  // no controlling terminal
      const int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(devNull, STDOUT_FILENO);
      ::dup2(errorPipe[1], STDERR_FILENO);
      ::close(errorPipe[0]);
      if (::chdir(currentDirectory.c_str()) != 0) {
        ::_exit(120);
      }
      ::execv(programPath.c_str(), argp.data());
      ::_exit(121);
    }
    ::close(errorPipe[1]);
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
      pollfd ready{errorPipe[0], POLLIN, 0};
      const int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              deadline - std::chrono::steady_clock::now())
                                              .count());
      if (waitMs <= 0 || ::poll(&ready, 1, waitMs) <= 0) {
        ::kill(child, SIGKILL);
        break;
      }
      char buffer[4096];
      const ssize_t got = ::read(errorPipe[0], buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      result.standardError.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(errorPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    return result;
  }

  ScratchDirectory directory_;
  std::string path_;
  mutable std::vector<std::string> leftInCurrentDirectory_;
};

}  // namespace testing_support
