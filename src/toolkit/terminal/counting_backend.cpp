/*
 * Wraps a backend and adds up what the process writes while frames are presented or the cursor is
 * placed. Each of these calls reads the kernel's running totals before and after the inner call,
 * and CountSince adds the difference. The totals cover the whole process, so a write by another
 * thread in between is counted too.
 */
#include "toolkit/terminal/counting_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace toolkit {

// If the open fails, io_fd_ stays negative: calls still reach the inner backend, and the counts
// come back empty.
CountingBackend::CountingBackend(std::unique_ptr<Backend> inner)
    : inner_(std::move(inner)), io_fd_(open("/proc/self/io", O_RDONLY | O_CLOEXEC)) {}

CountingBackend::~CountingBackend() {
  if (io_fd_ >= 0) {
    close(io_fd_);
  }
}

std::optional<CountingBackend::Written> CountingBackend::ProcessWriteCount() const {
  if (io_fd_ < 0) {
    return std::nullopt;
  }
  char text[512];
  // Reading at offset 0 gets fresh totals from the same descriptor each time; one byte is left for
  // the terminator.
  const ssize_t length = pread(io_fd_, text, sizeof text - 1, 0);
  if (length <= 0) {
    return std::nullopt;
  }
  text[length] = '\0';
  const char* bytes = std::strstr(text, "wchar:");
  const char* calls = std::strstr(text, "syscw:");
  if (bytes == nullptr || calls == nullptr) {
    return std::nullopt;
  }
  // Both labels are six characters long, and strtoull skips the blank after them.
  return Written{std::strtoull(bytes + 6, nullptr, 10), std::strtoull(calls + 6, nullptr, 10)};
}

void CountingBackend::CountSince(std::optional<Written> before) {
  const std::optional<Written> after = ProcessWriteCount();
  // A failed reading on either side adds nothing, and the comparisons keep the unsigned
  // differences from wrapping.
  if (before && after && after->bytes >= before->bytes && after->calls >= before->calls) {
    bytes_written_ += after->bytes - before->bytes;
    writes_made_ += after->calls - before->calls;
  }
}

std::optional<std::uint64_t> CountingBackend::BytesWritten() const {
  if (io_fd_ < 0) {
    return std::nullopt;
  }
  return bytes_written_;
}

std::optional<std::uint64_t> CountingBackend::WritesMade() const {
  if (io_fd_ < 0) {
    return std::nullopt;
  }
  return writes_made_;
}

void CountingBackend::Present(const CellBuffer& frame) {
  const std::optional<Written> before = ProcessWriteCount();
  inner_->Present(frame);
  CountSince(before);
}

void CountingBackend::PresentChanges(const CellBuffer& frame, const std::vector<RowSpan>& changed) {
  const std::optional<Written> before = ProcessWriteCount();
  inner_->PresentChanges(frame, changed);
  CountSince(before);
}

void CountingBackend::PresentChangesAndCursor(const CellBuffer& frame,
                                              const std::vector<RowSpan>& changed,
                                              std::optional<CursorPlace> place) {
  const std::optional<Written> before = ProcessWriteCount();
  inner_->PresentChangesAndCursor(frame, changed, place);
  CountSince(before);
}

void CountingBackend::SetCursor(std::optional<CursorPlace> place) {
  const std::optional<Written> before = ProcessWriteCount();
  inner_->SetCursor(place);
  CountSince(before);
}

}  // namespace toolkit
