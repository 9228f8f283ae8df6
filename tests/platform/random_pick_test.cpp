/*
 * Checks the random source that takes its seed from a clock, and the scaling of its numbers to an
 * index. A fake clock makes the draws repeatable; one test uses the real one.
 */
#include "platform/random_pick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

namespace {

// Shared by the tests with the fake clock; each sets it before its first draw.
std::uint64_t g_now = 0;
std::uint64_t FakeClock() {
  return g_now;
}

TEST(TimeSeededSource, ReseedsFromTheClockBeforeEveryDraw) {
  platform::TimeSeededSource source(&FakeClock);
  g_now = 1766412000123456789ULL;
  const double first = source.Draw();
  EXPECT_EQ(source.Draw(), first) << "the same instant gives the same number";
  g_now += 1;
  EXPECT_NE(source.Draw(), first) << "a nanosecond later gives another";
}

TEST(TimeSeededSource, DrawsSpreadOverTheUnitIntervalForNearbyInstants) {
  platform::TimeSeededSource source(&FakeClock);
  constexpr int kDraws = 40000;
  int buckets[10] = {};
  std::set<double> distinct;
  for (int i = 0; i < kDraws; ++i) {
    g_now = 1766412000000000000ULL + static_cast<std::uint64_t>(i);
    const double r = source.Draw();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    // Multiplied by 2^53, such a number is whole, so the floor changes nothing.
    ASSERT_EQ(r, std::ldexp(std::floor(std::ldexp(r, 53)), -53)) << "a 53-bit number";
    ++buckets[static_cast<int>(r * 10)];
    distinct.insert(r);
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kDraws));
  // The standard deviation is sqrt(40000 * 0.1 * 0.9) = 60.
  for (int count : buckets) {
    // Expected 4000 each; 6 standard deviations is 360.
    EXPECT_NEAR(count, kDraws / 10, 360);
  }
}

TEST(TimeSeededSource, TheRealClockGivesDifferentNumbersInTheSameSecond) {
  platform::TimeSeededSource source;
  std::set<double> seen;
  for (int i = 0; i < 50; ++i) {
    seen.insert(source.Draw());
  }
  // Some slack is left for draws that read the same instant.
  EXPECT_GT(seen.size(), 40u);
}

TEST(ScaleToCount, FloorsAndNeverReachesTheCount) {
  const double below_one = std::nextafter(1.0, 0.0);
  EXPECT_EQ(platform::ScaleToCount(0.0, 5), 0u);
  EXPECT_EQ(platform::ScaleToCount(0.1999, 5), 0u);
  EXPECT_EQ(platform::ScaleToCount(0.2, 5), 1u);
  EXPECT_EQ(platform::ScaleToCount(below_one, 5), 4u);
  EXPECT_EQ(platform::ScaleToCount(below_one, 1), 0u);
  // The product is 2^40 - 2^-13, which a double holds exactly, so the floor is one below the
  // count.
  EXPECT_EQ(platform::ScaleToCount(below_one, 1ULL << 40), (1ULL << 40) - 1);
  EXPECT_EQ(platform::ScaleToCount(0.5, 32766), 16383u);
}

}  // namespace
