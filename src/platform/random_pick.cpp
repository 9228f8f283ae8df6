#include "platform/random_pick.h"

#include <time.h>

namespace platform {
namespace {

// SplitMix64: one step spreads every bit of the seed over the whole result, so
// seeds a nanosecond apart give unrelated numbers.
std::uint64_t Mix(std::uint64_t seed) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t TimeSeededSource::NanosecondsOfDay() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(now.tv_nsec);
}

double TimeSeededSource::Draw() {
  const std::uint64_t bits = Mix(clock_()) >> 11;  // 53 bits
  return static_cast<double>(bits) * 0x1.0p-53;
}

UniformSource& DefaultUniformSource() {
  static TimeSeededSource source;
  return source;
}

std::uint64_t ScaleToCount(double r, std::uint64_t count) {
  if (!(r > 0.0)) {
    return 0;
  }
  const auto scaled = static_cast<std::uint64_t>(r * static_cast<double>(count));
  return scaled < count ? scaled : count - 1;
}

}  // namespace platform
