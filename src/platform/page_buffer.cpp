/*
 * Allocates buffers, page-aligned from 4096 bytes up, and records in the deleter which form of
 * delete[] must free them.
 */
#include "platform/page_buffer.h"

#include <new>

namespace platform {
namespace {

constexpr std::size_t kPageSize = 4096;
constexpr std::align_val_t kPageAlignment{kPageSize};

}  // namespace

void PageBufferDelete::operator()(char* bytes) const {
  if (page_aligned) {
    ::operator delete[](bytes, kPageAlignment);
  } else {
    ::operator delete[](bytes);
  }
}

PageBuffer MakePageBuffer(std::size_t size) {
  if (size < kPageSize) {
    return PageBuffer(static_cast<char*>(::operator new[](size)), PageBufferDelete{false});
  }
  // The default deleter has page_aligned set, matching this aligned allocation.
  return PageBuffer(static_cast<char*>(::operator new[](size, kPageAlignment)));
}

}  // namespace platform
