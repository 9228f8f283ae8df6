/*
 * Splits a byte stream, pulled through the caller's read function, into quotations in three
 * layers: Fill refills the buffer, NextLine cuts one line out of it, and Next joins lines into a
 * quotation. The layers share the buffer window and the current line, so a line must be used
 * before the next one is read. Kept text stops at the limit while lengths count on.
 */
#include "tool/cookie_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "tool/context.h"

namespace tool {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

CookieReader::CookieReader(std::string name, ReadFunction read, Form form, std::size_t limit)
    : name_(std::move(name)), read_(std::move(read)), form_(form), limit_(limit) {
  buffer_.resize(kBufferSize);
}

// Overwrites the buffer from its start, so it may run only once begin_ has reached end_. After a
// read has returned 0 the read function is not called again.
bool CookieReader::Fill() {
  if (at_end_) {
    return false;
  }
  while (true) {
    const long got = read_(buffer_.data(), buffer_.size());
    if (got > 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    if (errno != EINTR) {
      throw ToolError(name_, std::strerror(errno));
    }
  }
}

bool CookieReader::NextLine() {
  line_.clear();
  line_length_ = 0;
  char last = '\0';
  bool any = false;
  while (true) {
    if (begin_ == end_ && !Fill()) {
      break;
    }
    any = true;
    const char* start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const void* feed = std::memchr(start, '\n', available);
    const std::size_t size = feed != nullptr
                                 ? static_cast<std::size_t>(static_cast<const char*>(feed) - start)
                                 : available;
    // One byte more than the limit, so that a line of the limit's length
    // followed by the carriage return of its line end is kept whole.
    const std::size_t room = limit_ + 1 > line_.size() ? limit_ + 1 - line_.size() : 0;
    line_.append(start, size < room ? size : room);
    line_length_ += static_cast<std::int64_t>(size);
    // An empty piece leaves the last byte alone, so a carriage return that closes one buffer is
    // still recognised when its line feed opens the next.
    if (size > 0) {
      last = start[size - 1];
    }
    begin_ += feed != nullptr ? size + 1 : size;
    if (feed != nullptr) {
      break;
    }
  }
  if (line_length_ > 0 && last == '\r') {
    --line_length_;
    // With a limit of 4, "abcd" and a carriage return are kept as 5 bytes against a length of now
    // 4, so the return is popped; a longer line's return was never kept.
    if (static_cast<std::int64_t>(line_.size()) > line_length_) {
      line_.pop_back();
    }
  }
  // True for an empty line too, since its line feed was read; false means no byte was left.
  return any;
}

void CookieReader::Append(Quotation& quotation, const char* bytes, std::size_t size,
                          std::int64_t length) {
  const std::size_t room = limit_ > quotation.text.size() ? limit_ - quotation.text.size() : 0;
  quotation.text.append(bytes, size < room ? size : room);
  quotation.length += length;
}

bool CookieReader::Next(Quotation& quotation) {
  quotation.text.clear();
  quotation.length = 0;
  if (form_ == Form::Lines) {
    while (NextLine()) {
      if (line_length_ > 0) {
        Append(quotation, line_.data(), line_.size(), line_length_);
        return true;
      }
    }
    return false;
  }
  // The line feeds between the lines so far and the next line that holds
  // anything; those after the last such line are dropped with the blank lines.
  std::int64_t pending_breaks = 0;
  bool started = false;
  while (NextLine()) {
    if (line_length_ == 1 && line_[0] == '%') {
      if (quotation.length > 0) {
        return true;
      }
      started = false;
      pending_breaks = 0;
      continue;
    }
    if (started) {
      ++pending_breaks;
    }
    started = true;
    if (line_length_ > 0) {
      // The breaks count in full towards the length but are built only up to the room left, so
      // endless blank lines cost no memory. Lines "a", "" and "b" give two breaks and a length of
      // 4.
      const std::size_t kept = quotation.text.size() < limit_ ? limit_ - quotation.text.size() : 0;
      const std::string breaks(
          static_cast<std::size_t>(std::min<std::int64_t>(pending_breaks, kept)), '\n');
      Append(quotation, breaks.data(), breaks.size(), pending_breaks);
      Append(quotation, line_.data(), line_.size(), line_length_);
      pending_breaks = 0;
    }
  }
  // The last cookie needs no "%" line after it.
  return quotation.length > 0;
}

}  // namespace tool
