// Runs a program as a child process with its own environment additions and
// collects what it printed and how it ended. The child starts a session of its
// own, so the caller's terminal never reaches it, and reads its standard input
// from /dev/null, so no report ever waits for a key. A child that runs past its
// deadline is killed and reported as hung, so a hang fails a test instead of
// stalling the whole run.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  bool exited = false;       // ended by itself; false: killed by a signal
  int exit_code = -1;        // -1 when the child did not exit normally
  int term_signal = 0;       // the signal that ended the child, 0 when none
  bool hung = false;         // killed after the deadline
  std::string out;           // standard output
  std::string err;           // standard error
  long max_resident_kb = 0;  // the child's peak resident memory
};

struct ProcessOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::map<std::string, std::string>
      env_set;  // added to (or replacing in) the inherited environment
  std::vector<std::string> env_unset;
  std::string cwd;  // empty: the test's own directory
  std::chrono::seconds deadline{120};
  // Address space limit for the child in bytes; 0 leaves it alone.
  unsigned long long address_space_limit = 0;
  // File size limit for the child in bytes (RLIMIT_FSIZE); 0 leaves it alone.
  unsigned long long file_size_limit = 0;
  // Standard error is a pipe whose reader is gone before the child writes.
  bool stderr_reader_closed = false;
  // A user and group to run the child as; -1 keeps the caller's.
  long user_id = -1;
  long group_id = -1;
  // The child's umask; -1 keeps the caller's.
  int umask = -1;
};

ProcessResult RunProcess(const ProcessOptions& options);

// "exit 0", "exit 255", "signal 11", "hung": for test messages.
std::string Describe(const ProcessResult& result);

}  // namespace testing_support
