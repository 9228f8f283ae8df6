/*
 * Creates the process's scratch directory under TMPDIR, or /tmp when that is unset or empty, on
 * first use, and writes the targets' files there. A failed create or write ends in an abort, as a
 * finding does.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/write_all.h"

namespace fuzz {

const std::string& ScratchDirectory() {
  // Never destroyed, so the clean-up at exit can still use it.
  static const std::string* const directory = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velmora-fuzz-XXXXXX";
    // mkdtemp replaces the X's inside `pattern` itself, so the path copied below is the real one.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    auto* made = new std::string(pattern + "/");
    // Runs only on a normal exit: abort() skips atexit handlers, so a finding leaves the files
    // behind.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDirectory(), ignored);
    });
    return made;
  }();
  return *directory;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  std::string path = ScratchDirectory() + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    Finding("cannot create scratch file " + path);
  if (!platform::WriteAll(fd, bytes))
    Finding("cannot write scratch file " + path);
  ::close(fd);
  return path;
}

void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
