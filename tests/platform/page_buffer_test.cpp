#include "platform/page_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Reads into these buffers go at full speed only from a page boundary; one
// of less than a page is a small allocation like any other, aligned for any
// object, and none of them overlaps another.
TEST(PageBuffer, StartsOnAPageBoundaryFromAPageAndHoldsItsSize) {
  struct Case {
    std::size_t size;
    std::size_t alignment;
  };
  const Case cases[] = {
      {1, alignof(std::max_align_t)},
      {512, alignof(std::max_align_t)},
      {4095, alignof(std::max_align_t)},
      {4096, 4096},
      {64 * 1024, 4096},
      {128 * 1024, 4096},
      {std::size_t{1} << 20, 4096},
  };
  std::vector<platform::PageBuffer> kept;
  for (const Case& c : cases) {
    platform::PageBuffer buffer = platform::MakePageBuffer(c.size);
    ASSERT_NE(buffer.get(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.get()) % c.alignment, 0u) << c.size;
    std::memset(buffer.get(), 0x5A, c.size);  // every byte is there to write
    EXPECT_EQ(buffer[c.size - 1], 0x5A);
    kept.push_back(std::move(buffer));
  }
  // Each still holds its own bytes once all are made; each is freed as it
  // was allocated (the sanitizer build checks the pairing).
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i][0], 0x5A) << cases[i].size;
    EXPECT_EQ(kept[i][cases[i].size - 1], 0x5A) << cases[i].size;
  }
}

}  // namespace
