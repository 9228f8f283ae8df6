// The signals that would end the program by their default action, and what
// must be undone before one of them does: a temporary file that has a name
// (where the file system makes no files without one), and terminal settings
// changed for a moment (the key wait of a failure report).
#pragma once

#include <signal.h>
#include <termios.h>

#include <span>

namespace platform {

// Every signal whose default action ends the process and that a handler can
// catch, real-time signals included; SIGPIPE and SIGXFSZ are not among them,
// as they are ignored (IgnoreSignalsThatBecomeErrors).
std::span<const int> EndingSignals();

// SIGPIPE and SIGXFSZ ignored, so that a write into a closed pipe fails with
// EPIPE and a write past the file-size limit with EFBIG, each an error the
// program reports, instead of a death by signal.
void IgnoreSignalsThatBecomeErrors();

// Each of the two alone: a run that writes to no pipe unless it fails (the
// file-output mode) ignores SIGXFSZ from the start, and the failure report
// ignores SIGPIPE before it writes.
void IgnoreFileSizeSignal();
void IgnoreBrokenPipeSignal();

// Installs, for every ending signal, a handler that removes the pending
// temporary files and puts back remembered terminal settings, then lets the
// signal do what it did before (its default action, a sanitizer's report, or
// a handler installed earlier). A signal that is ignored stays ignored.
// Handlers installed later may chain to these. Only the first call installs:
// recording a temporary file or terminal settings makes that call, so a run
// that has neither (the file-output mode, whose temporary file has no name
// while a signal can strike) spends no system call on them.
void InstallCleanupOnEndingSignals();

// Blocks every ending signal for the life of the object, so that none
// strikes between two steps that must happen together.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Up to this many temporary files may be pending at once; a further one is
// still removed by its owner, only not by a signal.
inline constexpr int kMaxPendingTemporaries = 4;

// Records `path` as a temporary file to remove if a signal ends the program,
// installing the handlers that do it if they are not there yet; returns its
// slot, or -1 when every slot is taken or the path is too long. Call with the
// ending signals held, right after the file was created.
int RecordPendingTemporary(const char* path);

// Forgets the slot (the file took its final name or was removed). -1 is ignored.
void ForgetPendingTemporary(int slot);

// Removes every pending temporary file. Async-signal-safe.
void RemovePendingTemporariesNow();

// Terminal settings that a signal handler puts back on `fd`, until forgotten
// (the handlers installed first if they are not there yet).
void RememberTerminalSettings(int fd, const termios& settings);
void ForgetTerminalSettings();

}  // namespace platform
