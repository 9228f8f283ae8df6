// A backend around another that counts the bytes each repaint sends, as the
// kernel counts them (/proc/self/io), for the probe and the demo that report
// them; the program itself does not pay for reading the count every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "toolkit/backend.h"

namespace toolkit {

class CountingBackend : public Backend {
 public:
  explicit CountingBackend(std::unique_ptr<Backend> inner);
  ~CountingBackend() override;
  CountingBackend(const CountingBackend&) = delete;
  CountingBackend& operator=(const CountingBackend&) = delete;

  // Bytes this process wrote while the inner backend presented frames and
  // placed the cursor; empty where the kernel's count cannot be read. The
  // size of one repaint is the difference across a Present.
  std::optional<std::uint64_t> BytesWritten() const;
  // The write() calls made for them, likewise: one update should be one.
  std::optional<std::uint64_t> WritesMade() const;

  Size ScreenSize() const override { return inner_->ScreenSize(); }
  void Present(const CellBuffer& frame) override;
  void PresentChanges(const CellBuffer& frame, const std::vector<RowSpan>& changed) override;
  void PresentChangesAndCursor(const CellBuffer& frame, const std::vector<RowSpan>& changed,
                               std::optional<CursorPlace> place) override;
  void SetCursor(std::optional<CursorPlace> place) override;
  std::optional<Event> WaitEvent(int timeout_ms) override { return inner_->WaitEvent(timeout_ms); }
  bool HasColours() const override { return inner_->HasColours(); }
  void Suspend() override { inner_->Suspend(); }
  std::int64_t NowMs() const override { return inner_->NowMs(); }
  bool InputClosed() const override { return inner_->InputClosed(); }

 private:
  // Every byte this process has passed to write() so far, and the calls.
  struct Written {
    std::uint64_t bytes = 0;
    std::uint64_t calls = 0;
  };
  std::optional<Written> ProcessWriteCount() const;
  void CountSince(std::optional<Written> before);

  std::unique_ptr<Backend> inner_;
  int io_fd_ = -1;
  std::uint64_t bytes_written_ = 0;
  std::uint64_t writes_made_ = 0;
};

}  // namespace toolkit
