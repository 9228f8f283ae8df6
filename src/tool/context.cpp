#include "tool/context.h"

#include <cerrno>
#include <cstring>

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
  std::fprintf(context.err, "velmora-tool: %s\n", message.c_str());
}

}  // namespace tool
