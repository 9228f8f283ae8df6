// Random picks. Before every pick the generator is seeded afresh from the time
// of day in nanoseconds, so two picks in the same second differ; tests put in
// a source or a clock of their own.
#pragma once

#include <cstdint>

namespace platform {

class UniformSource {
 public:
  virtual ~UniformSource() = default;
  // One number uniform in [0, 1).
  virtual double Draw() = 0;
};

// Reseeds from the clock before every draw and gives 53-bit numbers.
class TimeSeededSource final : public UniformSource {
 public:
  using Clock = std::uint64_t (*)();
  explicit TimeSeededSource(Clock clock = &NanosecondsOfDay) : clock_(clock) {}
  double Draw() override;

  // The real-time clock in nanoseconds.
  static std::uint64_t NanosecondsOfDay();

 private:
  Clock clock_;
};

// The source the program uses when none is given.
UniformSource& DefaultUniformSource();

// floor(r × count) for r in [0, 1), never `count` or more; count > 0.
std::uint64_t ScaleToCount(double r, std::uint64_t count);

}  // namespace platform
