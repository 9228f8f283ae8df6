#include "platform/ending_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/platform/scratch_directory.h"

namespace {

using testing_support::ScratchDirectory;

// Runs `body` in a child process and returns its wait status; the handlers
// a body installs stay in the child.
int InChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

bool HandledBySomeone(int signal_number) {
  struct sigaction current {};
  ::sigaction(signal_number, nullptr, &current);
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// A run that records no temporary file installs nothing; the first record
// installs the handlers, which remove the file and let the signal end the
// program as it would have.
TEST(EndingSignals, TheHandlersComeWithTheFirstTemporaryFileAndRemoveIt) {
  if (HandledBySomeone(SIGTERM)) {
    GTEST_SKIP() << "an earlier test of this process installed the handlers";
  }
  ScratchDirectory dir;
  const std::string path = dir / ".velmora-test";
  const int status = InChild([&] {
    if (HandledBySomeone(SIGTERM) || HandledBySomeone(SIGINT)) {
      ::_exit(3);  // installed before anything needed them
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::fclose(file);
    platform::EndingSignalsHeld held;
    platform::RecordPendingTemporary(path.c_str());
    if (!HandledBySomeone(SIGTERM) || !HandledBySomeone(SIGINT)) {
      ::_exit(4);
    }
    ::raise(SIGTERM);  // held until here, then it acts
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(Exists(path)) << "the temporary file outlived the signal";
}

TEST(EndingSignals, ASignalIgnoredBeforeStaysIgnored) {
  ScratchDirectory dir;
  const std::string path = dir / ".velmora-test";
  const int status = InChild([&] {
    ::signal(SIGHUP, SIG_IGN);
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::fclose(file);
    {
      platform::EndingSignalsHeld held;
      platform::RecordPendingTemporary(path.c_str());
    }
    ::raise(SIGHUP);  // ignored: the child lives on to exit 0
    if (!Exists(path)) {
      ::_exit(5);
    }
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(EndingSignals, RememberedTerminalSettingsInstallTheHandlersToo) {
  const int status = InChild([] {
    termios settings{};
    platform::RememberTerminalSettings(-1, settings);
    ::_exit(HandledBySomeone(SIGINT) ? 0 : 6);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
