#include "platform/fatal_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// The windows' modules, as their failure reports name them.
constexpr platform::Module kConvertModule{0x0004, "CONVERT"};

namespace {

using platform::Failure;
using platform::Module;
using platform::Site;

TEST(FatalReport, WithoutATerminalWritesTheReportAndExits255) {
  // The death test's standard error is a pipe, so no key is awaited.
  EXPECT_EXIT(platform::ReportFatalAndExit(
                  Failure("File not found", Site{platform::kStartupModule, 0x201})),
              ::testing::ExitedWithCode(255),
              "^\r\nFile not found in module STARTUP  at address 0001:0201\r\n$");
}

// Reads from `fd` until `wanted` has been seen or nothing comes for a while.
std::string ReadUntil(int fd, const std::string& wanted) {
  std::string seen;
  while (seen.find(wanted) == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) {
      break;
    }
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  return seen;
}

TEST(FatalReport, OnATerminalAwaitsOneKeyBeforeItExits) {
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0) << "no pseudo-terminal";
  if (child == 0) {
    platform::ReportFatalAndExit(Failure("Disk full", Site{kConvertModule, 0x12}));
  }
  const std::string before = ReadUntil(terminal, platform::kPressAnyKey);
  EXPECT_NE(before.find("Disk full in module CONVERT  at address 0004:0012"), std::string::npos)
      << before;
  ASSERT_NE(before.find(platform::kPressAnyKey), std::string::npos) << before;

  // Still waiting: the child has not ended before the key.
  int status = 0;
  ::usleep(100000);
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);

  ASSERT_EQ(::write(terminal, "k", 1), 1);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  ::close(terminal);
}

}  // namespace
