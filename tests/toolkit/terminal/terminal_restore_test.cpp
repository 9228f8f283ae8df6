/*
 * Checks what RestoreTerminalNow leaves behind on a terminal: the recorded undo strings written
 * newest first, and the modes that SaveTerminalSettings took down put back. A test saves the
 * settings, changes the modes with MakeRaw, records undo steps and restores, then looks at both
 * the bytes written and the mode flags. The save has to come before MakeRaw, or the raw modes
 * would be what is put back.
 */
#include "toolkit/terminal/terminal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace toolkit::terminal {
namespace {

// A pseudo-terminal of the test's own: the restore writes to its far end
// and sets its modes, and the near end reads what was written.
class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(slave_, &settings), 0);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes through as they are
    // Both flags are set whatever the system's defaults are, so finding them again after a restore
    // means that the restore set them.
    settings.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
  }
  void TearDown() override {
    // The recorded steps live outside the fixture, so they would carry over into the next test of
    // this process.
    ForgetUndoSteps();
    close(slave_);
    close(master_);
  }

  std::string ReadWritten() {
    std::string bytes;
    pollfd ready{master_, POLLIN, 0};
    // A silence of 100 ms ends the reading. Without the poll, read would block when nothing was
    // written, which is what some tests expect.
    while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[256];
      const ssize_t length = read(master_, buffer, sizeof buffer);
      if (length <= 0) {
        break;
      }
      bytes.append(buffer, static_cast<size_t>(length));
    }
    return bytes;
  }

  void MakeRaw() {
    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &raw), 0);
  }

  tcflag_t LocalModes() {
    termios now{};
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this method has one to
    // return.
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now.c_lflag;
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PseudoTerminal, UndoesNewestFirstAndPutsTheSettingsBack) {
  SaveTerminalSettings(slave_);
  MakeRaw();
  RecordUndo("<leave screen>");
  RecordUndo("<keypad off>");
  RecordUndo("<mouse off>");
  ASSERT_EQ(LocalModes() & ICANON, 0u);

  RestoreTerminalNow();
  EXPECT_EQ(ReadWritten(), "<mouse off><keypad off><leave screen>");
  EXPECT_NE(LocalModes() & ICANON, 0u);
  EXPECT_NE(LocalModes() & ECHO, 0u);

  // Every later way out finds nothing left to do.
  MakeRaw();
  // The modes are raw again here, so ICANON still being clear below shows that a second restore
  // leaves the settings alone too.
  RestoreTerminalNow();
  EXPECT_EQ(ReadWritten(), "");
  EXPECT_EQ(LocalModes() & ICANON, 0u);
}

TEST_F(PseudoTerminal, AfterANormalEndOnlyTheSettingsAreLeft) {
  SaveTerminalSettings(slave_);
  MakeRaw();
  RecordUndo("<mouse off>");
  // Drops the recorded strings but not the saved settings, so the restore that follows writes
  // nothing and still turns ICANON back on.
  ForgetUndoSteps();
  RestoreTerminalNow();
  EXPECT_EQ(ReadWritten(), "");
  EXPECT_NE(LocalModes() & ICANON, 0u);
}

}  // namespace
}  // namespace toolkit::terminal
