#include "platform/ending_signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// The handlers may only touch atomics that need no lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct PendingTemporary {
  char path[PATH_MAX] = {};  // zero, in the pages the program never touches unless it records
  std::atomic<bool> in_use{false};
  std::atomic<bool> recorded{false};  // path complete and the file there
};

// Constant-initialised, so that no code touches the pages of the paths at
// the start: a run that records nothing never faults them in.
constinit PendingTemporary g_pending[kMaxPendingTemporaries];

struct SavedTerminal {
  int fd = -1;
  termios settings{};
  std::atomic<bool> saved{false};
};

constinit SavedTerminal g_terminal;

struct sigaction g_previous[NSIG];

std::vector<int> MakeEndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                              SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM,
                              SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
  signals.push_back(SIGIO);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGEMT
  signals.push_back(SIGEMT);
#endif
#ifdef SIGLOST
  signals.push_back(SIGLOST);
#endif
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    signals.push_back(number);
  }
#endif
  return signals;
}

const std::vector<int>& Signals() {
  static const std::vector<int> signals = MakeEndingSignals();
  return signals;
}

void OnEndingSignal(int signal_number) {
  RemovePendingTemporariesNow();
  if (g_terminal.saved.exchange(false)) {
    ::tcsetattr(g_terminal.fd, TCSANOW, &g_terminal.settings);
  }
  ::sigaction(signal_number, &g_previous[signal_number], nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal_number);
}

void Ignore(int signal_number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(signal_number, &ignore, nullptr);
}

}  // namespace

std::span<const int> EndingSignals() {
  return Signals();
}

void IgnoreSignalsThatBecomeErrors() {
  IgnoreBrokenPipeSignal();
  IgnoreFileSizeSignal();
}

void IgnoreFileSizeSignal() {
  Ignore(SIGXFSZ);
}

void IgnoreBrokenPipeSignal() {
  Ignore(SIGPIPE);
}

void InstallCleanupOnEndingSignals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) {
    return;
  }
  // Each handler is set and the one before it read back in one call. Held
  // meanwhile, no signal finds a handler whose predecessor is not noted yet,
  // and one that was ignored and came in the moment ours stood is dropped
  // when the ignoring is put back.
  EndingSignalsHeld held;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  for (const int signal_number : Signals()) {
    if (::sigaction(signal_number, &action, &g_previous[signal_number]) == 0 &&
        g_previous[signal_number].sa_handler == SIG_IGN) {
      // e.g. SIGHUP under nohup: the user asked us to live on
      ::sigaction(signal_number, &g_previous[signal_number], nullptr);
    }
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : Signals()) {
    sigaddset(&held, signal_number);
  }
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int RecordPendingTemporary(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) {
    return -1;
  }
  InstallCleanupOnEndingSignals();
  for (int slot = 0; slot < kMaxPendingTemporaries; ++slot) {
    if (!g_pending[slot].in_use.exchange(true)) {
      std::memcpy(g_pending[slot].path, path, length + 1);
      g_pending[slot].recorded.store(true);  // published only once complete
      return slot;
    }
  }
  return -1;
}

void ForgetPendingTemporary(int slot) {
  if (slot < 0 || slot >= kMaxPendingTemporaries) {
    return;
  }
  g_pending[slot].recorded.store(false);
  g_pending[slot].in_use.store(false);
}

void RemovePendingTemporariesNow() {
  for (PendingTemporary& pending : g_pending) {
    if (pending.recorded.exchange(false)) {
      ::unlink(pending.path);
    }
  }
}

void RememberTerminalSettings(int fd, const termios& settings) {
  InstallCleanupOnEndingSignals();
  g_terminal.saved.store(false);
  g_terminal.fd = fd;
  g_terminal.settings = settings;
  g_terminal.saved.store(true);
}

void ForgetTerminalSettings() {
  g_terminal.saved.store(false);
}

}  // namespace platform
