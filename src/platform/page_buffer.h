// Buffers for file data that start on a page boundary. The kernel copies file
// data into and out of them at full speed; into a buffer a few bytes past a
// page boundary some processors copy several times slower (on AMD EPYC a
// 128 KiB read took 66 us instead of 15 us).
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

struct PageBufferDelete {
  bool page_aligned = true;  // how the bytes were allocated
  void operator()(char* bytes) const;
};

using PageBuffer = std::unique_ptr<char[], PageBufferDelete>;

// `size` bytes, not initialised, starting on a page boundary. A buffer of
// less than a page (a line to write, a short file's name) comes from the
// heap as any small allocation does: on a page of its own, with the padding
// before it, it would cost a page fault or two, for a copy too short to be
// slowed by where it starts.
PageBuffer MakePageBuffer(std::size_t size);

}  // namespace platform
