#include "tool/context.h"

#include <cerrno>
#include <cstring>

#include "text/terminal_safe.h"

namespace tool {

bool IsClosedPipe(int error) {
  return error == EPIPE;
}

void WriteOut(std::FILE* stream, std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    if (IsClosedPipe(errno)) {
      throw OutputClosed();
    }
    throw ToolError("standard output", std::strerror(errno));
  }
}

void Complain(const Context& context, const std::string& message) {
  // A message names files and patterns, whose bytes may be escape sequences:
  // they pass the output's filter whatever --raw says.
  std::fprintf(context.err, "velmora-tool: %s\n", text::ToTerminalLine(message).c_str());
}

}  // namespace tool
