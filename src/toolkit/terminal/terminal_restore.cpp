#include "toolkit/terminal/terminal_restore.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "platform/write_all.h"

#include "platform/ending_signals.h"

namespace toolkit::terminal {
namespace {

constexpr int kMaxSteps = 16;
constexpr int kMaxStepBytes = 127;

struct UndoStep {
  char bytes[kMaxStepBytes + 1];
  int length;
};

// Static storage only: the handlers read it while anything else may be
// half-way through its work.
struct Record {
  int fd = -1;
  termios settings{};
  std::atomic<bool> settings_saved{false};
  UndoStep steps[kMaxSteps]{};
  std::atomic<int> step_count{0};
  std::atomic<bool> restoring{false};
};

// The handlers may only touch atomics that need no lock.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

Record g_record;
std::atomic<int> g_wake_fd{-1};
volatile std::sig_atomic_t g_resized = 0;
bool g_installed = false;
std::terminate_handler g_previous_terminate = nullptr;

struct sigaction g_previous[NSIG];

// Room for the crash handlers when the stack itself has overflowed.
alignas(16) char g_alternate_stack[64 * 1024];

// An undo step keeps its length as an int.
void WriteAll(int fd, const char* bytes, int length) {
  platform::WriteAll(fd, std::string_view(bytes, static_cast<std::size_t>(length)));
}

// Restore, then hand the signal to whoever had it before us (the default
// action, or a sanitizer's report), unblocked so it acts at once.
void OnFatalSignal(int signal_number) {
  RestoreTerminalNow();
  sigaction(signal_number, &g_previous[signal_number], nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
}

// A stop asked for by SIGTSTP, carried out by the program's own loop.
volatile std::sig_atomic_t g_stop_requested = 0;
bool g_catching_stops = false;
struct sigaction g_previous_stop {};

void OnStop(int) {
  const int saved_errno = errno;
  g_stop_requested = 1;
  if (const int fd = g_wake_fd.load(); fd >= 0) {
    const char byte = 's';
    [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void CopyStep(UndoStep& step, std::string_view bytes) {
  const int length = static_cast<int>(bytes.size() < kMaxStepBytes ? bytes.size() : kMaxStepBytes);
  std::memcpy(step.bytes, bytes.data(), static_cast<size_t>(length));
  step.length = length;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  if (const int fd = g_wake_fd.load(); fd >= 0) {
    const char byte = 'w';
    [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void OnExit() {
  RestoreTerminalNow();
}

void OnTerminate() {
  RestoreTerminalNow();
  if (g_previous_terminate != nullptr) {
    g_previous_terminate();
  }
  std::abort();
}

void Install(int signal_number, void (*handler)(int), bool on_alternate_stack) {
  struct sigaction previous {};
  sigaction(signal_number, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN && signal_number != SIGWINCH) {
    return;  // e.g. SIGHUP under nohup: the user asked us to live on
  }
  g_previous[signal_number] = previous;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | (on_alternate_stack ? SA_ONSTACK : 0);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void SaveTerminalSettings(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    return;
  }
  g_record.settings_saved.store(false);
  g_record.fd = fd;
  g_record.settings = settings;
  g_record.settings_saved.store(true);
}

void RecordUndo(std::string_view undo_bytes) {
  const int index = g_record.step_count.load();
  if (index >= kMaxSteps) {
    return;
  }
  CopyStep(g_record.steps[index], undo_bytes);
  g_record.step_count.store(index + 1);  // published only once complete
}

void RestoreTerminalNow() {
  if (g_record.restoring.exchange(true)) {
    return;
  }
  const int fd = g_record.fd >= 0 ? g_record.fd : STDOUT_FILENO;
  for (int index = g_record.step_count.load(); index-- > 0;) {
    WriteAll(fd, g_record.steps[index].bytes, g_record.steps[index].length);
    g_record.step_count.store(index);
  }
  if (g_record.settings_saved.exchange(false)) {
    tcsetattr(g_record.fd, TCSAFLUSH, &g_record.settings);
  }
  g_record.restoring.store(false);
}

void ForgetUndoSteps() {
  g_record.step_count.store(0);
}

void StopWaking() {
  g_wake_fd.store(-1);
}

void InstallTerminalGuards(int wake_fd) {
  g_wake_fd.store(wake_fd);
  if (g_installed) {
    return;
  }
  g_installed = true;

  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ours{};
    ours.ss_sp = g_alternate_stack;
    ours.ss_size = sizeof g_alternate_stack;
    sigaltstack(&ours, nullptr);
  }
  std::atexit(OnExit);
  g_previous_terminate = std::set_terminate(OnTerminate);
  // Every signal whose default ends the program; the alternate stack for all,
  // as the crash signals need it when the stack itself has overflowed.
  for (const int signal_number : platform::EndingSignals()) {
    Install(signal_number, OnFatalSignal, true);
  }
  Install(SIGWINCH, OnResize, false);
}

void CatchStops() {
  if (g_catching_stops) {
    return;
  }
  struct sigaction current {};
  sigaction(SIGTSTP, nullptr, &current);
  if (current.sa_handler == SIG_IGN) {
    return;  // whoever started us wants no stops
  }
  g_previous_stop = current;
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
  g_catching_stops = true;
}

void ReleaseStops() {
  if (!g_catching_stops) {
    return;
  }
  g_catching_stops = false;
  sigaction(SIGTSTP, &g_previous_stop, nullptr);
  if (g_stop_requested != 0) {
    g_stop_requested = 0;
    raise(SIGTSTP);  // asked for just before the end: not lost
  }
}

bool TakeStopRequest() {
  if (g_stop_requested == 0) {
    return false;
  }
  g_stop_requested = 0;
  return true;
}

bool CatchingStops() {
  return g_catching_stops;
}

void StopUntilContinued(bool whole_group) {
  sigset_t stop_only;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stop_only, &before);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  // Requests that came in meanwhile are this same stop; one SIGCONT ends it.
  g_stop_requested = 0;
  if (whole_group) {
    kill(0, SIGTSTP);  // the others stop at once; ours is held like raise's
  } else {
    raise(SIGTSTP);  // held until the mask below lets it act
  }
  sigset_t open = before;
  sigdelset(&open, SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &open, nullptr);  // stopped here until SIGCONT
  pthread_sigmask(SIG_BLOCK, &stop_only, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool TakeResizeFlag() {
  if (g_resized == 0) {
    return false;
  }
  g_resized = 0;
  return true;
}

}  // namespace toolkit::terminal
