// Buffers for file data that start on a page boundary. The kernel copies file
// data into and out of them at full speed; into a buffer a few bytes past a
// page boundary some processors copy several times slower (on AMD EPYC a
// 128 KiB read took 66 us instead of 15 us).
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

struct PageBufferDelete {
  void operator()(char* bytes) const;
};

using PageBuffer = std::unique_ptr<char[], PageBufferDelete>;

// `size` bytes, not initialised, starting on a page boundary.
PageBuffer MakePageBuffer(std::size_t size);

}  // namespace platform
