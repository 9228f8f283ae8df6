/*
 * Keeps line starts evenly spaced in bounded memory by doubling the stride whenever the table
 * fills; lookups divide a line by the stride to find its slot.
 */
#include "platform/line_start_table.h"

namespace platform {

LineStartTable::LineStartTable(std::size_t capacity)
    : capacity_(capacity < 2 ? 2 : capacity + capacity % 2) {
  starts_.reserve(capacity_);
}

void LineStartTable::Note(std::uint64_t offset) {
  starts_.push_back(offset);
  if (starts_.size() < capacity_) {
    return;
  }
  // Full: keep every second start, which are the lines of the doubled stride.
  for (std::size_t i = 0; 2 * i < starts_.size(); ++i) {
    starts_[i] = starts_[2 * i];
  }
  starts_.resize(capacity_ / 2);
  stride_ *= 2;
}

LineStartTable::Start LineStartTable::NearestAtOrBefore(std::uint64_t line) const {
  if (starts_.empty()) {
    return {};
  }
  std::uint64_t slot = line / stride_;
  if (slot >= starts_.size()) {
    slot = starts_.size() - 1;
  }
  return {slot * stride_, starts_[slot]};
}

std::optional<LineStartTable::Start> LineStartTable::NextAfter(std::uint64_t line) const {
  const std::uint64_t slot = line / stride_ + 1;
  if (slot >= starts_.size()) {
    return std::nullopt;
  }
  return Start{slot * stride_, starts_[slot]};
}

}  // namespace platform
