#include "toolkit/terminal/counting_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace toolkit {

CountingBackend::CountingBackend(std::unique_ptr<Backend> inner)
    : inner_(std::move(inner)), io_fd_(open("/proc/self/io", O_RDONLY | O_CLOEXEC)) {}

CountingBackend::~CountingBackend() {
  if (io_fd_ >= 0) {
    close(io_fd_);
  }
}

std::optional<std::uint64_t> CountingBackend::ProcessWriteCount() const {
  if (io_fd_ < 0) {
    return std::nullopt;
  }
  char text[512];
  const ssize_t length = pread(io_fd_, text, sizeof text - 1, 0);
  if (length <= 0) {
    return std::nullopt;
  }
  text[length] = '\0';
  const char* field = std::strstr(text, "wchar:");
  if (field == nullptr) {
    return std::nullopt;
  }
  return std::strtoull(field + 6, nullptr, 10);
}

void CountingBackend::CountSince(std::optional<std::uint64_t> before) {
  const std::optional<std::uint64_t> after = ProcessWriteCount();
  if (before && after && *after >= *before) {
    bytes_written_ += *after - *before;
  }
}

std::optional<std::uint64_t> CountingBackend::BytesWritten() const {
  if (io_fd_ < 0) {
    return std::nullopt;
  }
  return bytes_written_;
}

void CountingBackend::Present(const CellBuffer& frame) {
  const std::optional<std::uint64_t> before = ProcessWriteCount();
  inner_->Present(frame);
  CountSince(before);
}

void CountingBackend::PresentChanges(const CellBuffer& frame, const std::vector<RowSpan>& changed) {
  const std::optional<std::uint64_t> before = ProcessWriteCount();
  inner_->PresentChanges(frame, changed);
  CountSince(before);
}

void CountingBackend::PresentChangesAndCursor(const CellBuffer& frame,
                                              const std::vector<RowSpan>& changed,
                                              std::optional<CursorPlace> place) {
  const std::optional<std::uint64_t> before = ProcessWriteCount();
  inner_->PresentChangesAndCursor(frame, changed, place);
  CountSince(before);
}

void CountingBackend::SetCursor(std::optional<CursorPlace> place) {
  const std::optional<std::uint64_t> before = ProcessWriteCount();
  inner_->SetCursor(place);
  CountSince(before);
}

}  // namespace toolkit
