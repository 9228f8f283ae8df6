#include "platform/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "tests/platform/scratch_directory.h"

namespace {

using testing_support::ReadBytes;
using testing_support::ScratchDirectory;
using testing_support::WriteBytes;

std::atomic<int> g_interruptions{0};

void CountInterruption(int /*signal_number*/) {
  g_interruptions.fetch_add(1);
}

// True while thread `tid` of this process sleeps inside write(2): the kernel
// names the system call a blocked thread is in.
bool BlockedInWrite(pid_t tid) {
  std::ifstream call("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  call >> number;
  return number == SYS_write;
}

// Waits for `ready`, or for the writer to have given up, so that a broken
// WriteAll fails the test instead of hanging it.
template <class Ready>
void WaitFor(const std::atomic<bool>& writer_done, Ready ready) {
  while (!writer_done && !ready()) {
    std::this_thread::yield();
  }
}

std::size_t BytesInPipe(int fd) {
  int queued = 0;
  EXPECT_EQ(::ioctl(fd, FIONREAD, &queued), 0);
  return static_cast<std::size_t>(queued);
}

// A write to a full pipe that a signal cuts short, once before it has taken
// any byte (EINTR) and once after it has taken some (a short count), still
// delivers every byte in order.
TEST(WriteAll, GoesOnAfterASignalAndAfterAShortWrite) {
  struct sigaction action {};
  action.sa_handler = CountInterruption;  // no SA_RESTART: the write returns
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  std::string expected;
  while (::write(ends[1], "f", 1) == 1) {
    expected += 'f';
  }
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, 0), 0);
  const std::size_t capacity = expected.size();

  std::string payload(3 * capacity, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<char>('a' + i % 26);
  }
  expected += payload;

  std::atomic<pid_t> writer_tid{0};
  std::atomic<bool> writer_done{false};
  bool written = false;
  std::thread writer([&] {
    writer_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    written = platform::WriteAll(ends[1], payload);
    ::close(ends[1]);  // the reader sees the end
    writer_done = true;
  });
  while (writer_tid == 0) {
    std::this_thread::yield();
  }

  // Nothing taken yet: the signal makes write fail with EINTR.
  WaitFor(writer_done, [&] { return BlockedInWrite(writer_tid); });
  ::pthread_kill(writer.native_handle(), SIGUSR1);
  WaitFor(writer_done, [] { return g_interruptions >= 1; });

  // Room for a page: the writer takes it and waits for more, so the signal
  // now ends a write that has taken bytes.
  std::string received(4096, '\0');
  ASSERT_EQ(::read(ends[0], received.data(), received.size()), 4096);
  WaitFor(writer_done, [&] { return BytesInPipe(ends[0]) == capacity; });
  WaitFor(writer_done, [&] { return BlockedInWrite(writer_tid); });
  ::pthread_kill(writer.native_handle(), SIGUSR1);
  WaitFor(writer_done, [] { return g_interruptions >= 2; });

  char buffer[8192];
  ssize_t got;
  while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) {
    received.append(buffer, static_cast<std::size_t>(got));
  }
  writer.join();
  ::close(ends[0]);
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_TRUE(written);
  EXPECT_EQ(g_interruptions, 2);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "the bytes arrived out of order or changed";
}

TEST(WriteAll, AtAnOffsetLeavesTheFilePositionAlone) {
  ScratchDirectory dir;
  WriteBytes(dir / "f", "abcdef");
  const int fd = ::open((dir / "f").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 1, SEEK_SET), 1);
  EXPECT_TRUE(platform::WriteAllAt(fd, "XY", 3));
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1);
  EXPECT_TRUE(platform::WriteAll(fd, "-"));
  ::close(fd);
  EXPECT_EQ(ReadBytes(dir / "f"), "a-cXYf");
}

TEST(WriteAll, AFailedWriteSaysSoWithItsErrno) {
  ScratchDirectory dir;
  WriteBytes(dir / "f", "abc");
  const int fd = ::open((dir / "f").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_FALSE(platform::WriteAll(fd, "x"));
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_FALSE(platform::WriteAllAt(fd, "x", 0));
  EXPECT_EQ(errno, EBADF);
  ::close(fd);
  EXPECT_EQ(ReadBytes(dir / "f"), "abc");
}

}  // namespace
