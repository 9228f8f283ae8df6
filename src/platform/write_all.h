// Writing every byte of a buffer to a file descriptor. A write may take only
// part of the bytes, or be cut short by a signal before it takes any; both
// simply go on. Nothing here allocates or takes a lock, so the terminal's
// restore and the fatal report may call it from a signal handler.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// True once every byte of `bytes` is written at the file position of `fd`;
// false, with errno from the write that failed, otherwise.
bool WriteAll(int fd, std::string_view bytes);

// The same at `offset` in the file; the file position stays where it was.
bool WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset);

}  // namespace platform
