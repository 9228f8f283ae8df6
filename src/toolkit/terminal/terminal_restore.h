// Remembers what the program switched on in the terminal (raw mode, the
// alternate screen, keypad mode, a hidden cursor, mouse reporting, Alt as an
// ESC prefix) so that every way out switches it off again: the normal end,
// exit(), an uncaught exception, and every signal whose default ends the
// program. The record lives in static storage and is undone with write() and
// tcsetattr() only, which a signal handler may call.
#pragma once

#include <string_view>

namespace toolkit::terminal {

// Saves the terminal settings of fd to go back to; the first step of the record.
void SaveTerminalSettings(int fd);

// Records the bytes that undo a mode just switched on. Undo steps run in the
// reverse order of their recording. Longer steps than 127 bytes are cut.
void RecordUndo(std::string_view undo_bytes);

// Writes every recorded undo step to the terminal, newest first, puts the
// saved settings back and forgets the record. Async-signal-safe; a second
// call finds nothing left to do.
void RestoreTerminalNow();

// Forgets the recorded undo steps but keeps the saved settings: after the
// curses library has undone its own modes itself.
void ForgetUndoSteps();

// Installs the ways out once per process: atexit, std::set_terminate, the
// handlers of every signal whose default ends the program (restore, then let
// the signal do what it did before), and SIGWINCH, which only writes one
// byte to wake_fd. A signal that was ignored when this runs stays ignored.
void InstallTerminalGuards(int wake_fd);

// SIGWINCH wakes no one any more: before the wake fd is closed, so that the
// handler never writes into a file that later reuses its number.
void StopWaking();

// SIGTSTP caught from here on, before the curses library starts: it then
// leaves SIGTSTP alone, where it would otherwise ignore the signal while it
// repaints, so that a stop sent then would be lost. The handler only notes
// the request and writes a byte to the wake fd; the program's loop carries
// the stop out (TakeStopRequest, StopUntilContinued) between two repaints.
// A SIGTSTP that is ignored stays ignored.
void CatchStops();

// SIGTSTP does again what it did before CatchStops; a request not yet
// carried out stops the program now.
void ReleaseStops();

// True once a stop was asked for since the last call; clears the request.
bool TakeStopRequest();

// True while SIGTSTP is caught (CatchStops), false where it was ignored.
bool CatchingStops();

// Stops the process as SIGTSTP's default would and returns once SIGCONT
// has continued it. The terminal should be given back before. whole_group:
// the whole process group stops, as the terminal's suspend key stops it
// (the shell that waits for the program included, so that the shell sees the
// job stop); otherwise only this process, which a SIGTSTP sent to it asked.
void StopUntilContinued(bool whole_group = false);

// True once SIGWINCH arrived since the last call; clears the flag.
bool TakeResizeFlag();

}  // namespace toolkit::terminal
