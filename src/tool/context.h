// What every subcommand works with: the directory whose collections it acts
// on, where its output goes, and the generator and clock behind its picks,
// which tests replace with their own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <utility>

#include <unistd.h>

#include "platform/random_pick.h"

namespace tool {

struct Context {
  std::string directory;  // the user's directory, ends with '/'
  // The shipped collections, read where they lie after the user's own;
  // ends with '/', empty when the user's directory is the only place.
  std::string shipped;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool raw = false;  // every byte goes out as stored
  platform::UniformSource* source = &platform::DefaultUniformSource();
  std::time_t (*now)() = [] { return std::time(nullptr); };
  // pick -w's wait after the quotation.
  void (*sleep)(unsigned seconds) = [](unsigned seconds) { ::sleep(seconds); };
};

// A failure the user is told about in one line, "velmora-tool: NAME: reason";
// the subcommand ends with exit code 1.
class ToolError : public std::runtime_error {
 public:
  ToolError(std::string name, const std::string& reason)
      : std::runtime_error(name.empty() ? reason : name + ": " + reason), name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Exit codes: the only three the tool ever returns.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The reader of standard output went away (velmora-tool find x | head -1):
// the subcommand ends at once with exit code 1 and says nothing, as grep
// does. Not a ToolError, so that no loop that reports a collection's failure
// and carries on can take it for one.
class OutputClosed : public std::runtime_error {
 public:
  OutputClosed() : std::runtime_error("standard output: the reader went away") {}
};

// Writes bytes to a stream; a failed write is a failure of the output (a
// full disk), and OutputClosed when the stream is a pipe nobody reads.
void WriteOut(std::FILE* stream, std::string_view bytes);

// The same for a failure found when a stream is flushed at the end, given
// errno: true for a closed pipe, which goes unreported.
bool IsClosedPipe(int error);

// Writes one line "velmora-tool: message" to the context's error stream.
void Complain(const Context& context, const std::string& message);

}  // namespace tool
