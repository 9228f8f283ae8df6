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
  int exit_code = -1;
  std::string standard_error;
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
  const std::vector<std::string>& LeftInCurrentDirectory() const { return leftInCurrentDirectory_; }

 private:
  RunResult RunFrom(const std::string& current_directory, const std::string& program_path,
                    const std::vector<std::string>& arguments) const {
    int error_pipe[2];
    if (::pipe(error_pipe) != 0) {
      return {};
    }
    std::vector<std::string> argv{program_path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp;
    for (auto& a : argv) {
      argp.push_back(a.data());
    }
    argp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();  // no controlling terminal
      const int dev_null = ::open("/dev/null", O_RDWR);
      ::dup2(dev_null, STDIN_FILENO);
      ::dup2(dev_null, STDOUT_FILENO);
      ::dup2(error_pipe[1], STDERR_FILENO);
      ::close(error_pipe[0]);
      if (::chdir(current_directory.c_str()) != 0) {
        ::_exit(120);
      }
      ::execv(program_path.c_str(), argp.data());
      ::_exit(121);
    }
    ::close(error_pipe[1]);
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
      pollfd ready{error_pipe[0], POLLIN, 0};
      const int wait_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               deadline - std::chrono::steady_clock::now())
                                               .count());
      if (wait_ms <= 0 || ::poll(&ready, 1, wait_ms) <= 0) {
        ::kill(child, SIGKILL);
        break;
      }
      char buffer[4096];
      const ssize_t got = ::read(error_pipe[0], buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      result.standard_error.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(error_pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exited = WIFEXITED(status);
    result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
    return result;
  }

  ScratchDirectory directory_;
  std::string path_;
  mutable std::vector<std::string> leftInCurrentDirectory_;
};

}  // namespace testing_support
