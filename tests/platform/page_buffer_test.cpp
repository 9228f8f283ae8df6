#include "platform/page_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Reads into these buffers go at full speed only from a page boundary.
TEST(PageBuffer, StartsOnAPageBoundaryAndHoldsItsSize) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{4095}, std::size_t{64 * 1024},
                                 std::size_t{128 * 1024}, std::size_t{1 << 20}}) {
    platform::PageBuffer buffer = platform::MakePageBuffer(size);
    ASSERT_NE(buffer.get(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.get()) % 4096, 0u) << size;
    std::memset(buffer.get(), 0x5A, size);  // every byte is there to write
    EXPECT_EQ(buffer[size - 1], 0x5A);
  }
}

}  // namespace
