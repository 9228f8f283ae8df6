#include "platform/page_buffer.h"

#include <new>

namespace platform {
namespace {

constexpr std::align_val_t kPageAlignment{4096};

}  // namespace

void PageBufferDelete::operator()(char* bytes) const {
  ::operator delete[](bytes, kPageAlignment);
}

PageBuffer MakePageBuffer(std::size_t size) {
  return PageBuffer(static_cast<char*>(::operator new[](size, kPageAlignment)));
}

}  // namespace platform
