/*
 * Reads a byte source in blocks, cuts it into lines and joins the lines into quotations. Next
 * chooses by form how lines are joined and pulls them through NextLine, which calls Fill when the
 * buffer is used up. A line and a quotation each keep a bounded number of bytes while their
 * lengths go on counting, which is how whole() can tell a cut text. The line fields describe one
 * line, so they must be used before NextLine runs again.
 */
#include "quotes/cookie_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quotes {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

CookieReadError::CookieReadError(std::string name, int error)
    : std::runtime_error(std::strerror(error)), name_(std::move(name)), error_(error) {}

// Capping the limit at kWhole keeps limit_ + 1, the room for a line, from wrapping to 0.
CookieReader::CookieReader(std::string name, ReadFunction read, Form form, std::size_t limit,
                           char delimiter)
    : name_(std::move(name)),
      read_(std::move(read)),
      form_(form),
      limit_(std::min(limit, kWhole)),
      delimiter_(delimiter) {
  buffer_.resize(kBufferSize);
}

bool CookieReader::Fill() {
  // After a read has returned 0 the source is not asked again, so further calls of Next go on
  // giving false.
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
    // An interrupted read is tried again. Other errors are thrown through Next, so a half-gathered
    // cookie is not returned as a finished one.
    if (errno != EINTR) {
      throw CookieReadError(name_, errno);
    }
  }
}

bool CookieReader::NextLine() {
  line_.clear();
  line_length_ = 0;
  line_start_ = position_;
  line_ended_ = false;
  char last = '\0';
  bool any = false;
  while (true) {
    // A line may span several buffers, so pieces are added until a line feed or the end of the
    // data. A last line without a line feed still counts; data that ends in a line feed gives no
    // extra empty line.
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
    // Taken from the buffer, as line_ may have been cut short. An empty piece leaves it alone: a
    // carriage return that ended the previous buffer is still known when the line feed opens the
    // next.
    if (size > 0) {
      last = start[size - 1];
    }
    const std::size_t consumed = feed != nullptr ? size + 1 : size;
    begin_ += consumed;
    position_ += consumed;
    if (feed != nullptr) {
      line_ended_ = true;
      break;
    }
  }
  // The stored form keeps every byte; the others take CR LF for a line end.
  if (form_ != Form::Stored && line_length_ > 0 && last == '\r') {
    --line_length_;
    // With a limit of 5, "hello" and a carriage return are kept as 6 bytes; the length drops to 5,
    // so the byte goes. In a longer line the kept bytes end before the carriage return, and only
    // the length changes.
    if (static_cast<std::int64_t>(line_.size()) > line_length_) {
      line_.pop_back();
    }
  }
  return any;
}

void CookieReader::Append(Quotation& quotation, const char* bytes, std::size_t size,
                          std::int64_t length) {
  const std::size_t room = limit_ > quotation.text.size() ? limit_ - quotation.text.size() : 0;
  quotation.text.append(bytes, size < room ? size : room);
  quotation.length += length;
}

bool CookieReader::IsDelimiterLine() const {
  // Even with a limit of 0 one byte of a line is kept, so line_[0] is there whenever the length is
  // 1.
  return line_length_ == 1 && line_[0] == delimiter_;
}

bool CookieReader::NextStored(Quotation& quotation) {
  bool started = false;
  bool last_line_ended = false;
  const auto finish = [&] {
    // The line feed of the last line ends the cookie; it is no part of it.
    if (last_line_ended) {
      // A cut text does not end in that line feed, so only the length drops. With a limit of 3,
      // "abc" and its line feed give the text "abc" and length 4, then 3, which is whole again.
      if (quotation.whole()) {
        quotation.text.pop_back();
      }
      --quotation.length;
    }
    return true;
  };
  while (NextLine()) {
    // A final "%" without a line feed is text of the cookie here. Delimiters at the start or in a
    // row are skipped, as no line has been taken yet.
    if (line_ended_ && IsDelimiterLine()) {
      if (started) {
        return finish();
      }
      continue;
    }
    if (!started) {
      started = true;
      quotation.offset = line_start_;
    }
    Append(quotation, line_.data(), line_.size(), line_length_);
    if (line_ended_) {
      Append(quotation, "\n", 1, 1);
    }
    last_line_ended = line_ended_;
  }
  return started && finish();
}

bool CookieReader::Next(Quotation& quotation) {
  quotation.text.clear();
  quotation.length = 0;
  quotation.offset = position_;
  if (form_ == Form::Stored) {
    return NextStored(quotation);
  }
  if (form_ == Form::Lines) {
    while (NextLine()) {
      if (line_length_ > 0) {
        quotation.offset = line_start_;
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
    if (IsDelimiterLine()) {
      // Blank lines alone add no length, so such a cookie is passed over and the next one sets its
      // own offset.
      if (quotation.length > 0) {
        return true;
      }
      started = false;
      pending_breaks = 0;
      continue;
    }
    if (!started) {
      quotation.offset = line_start_;
    }
    // The lines "a", "", "b", "" give two breaks before "b" and drop the one after it: length 4.
    // Blank lines before the first text are kept as breaks.
    if (started) {
      ++pending_breaks;
    }
    started = true;
    if (line_length_ > 0) {
      const std::size_t kept = quotation.text.size() < limit_ ? limit_ - quotation.text.size() : 0;
      // Only as many line feeds are built as the text has room for, so a long run of blank lines
      // takes no memory; the length still counts them all.
      const std::string breaks(
          static_cast<std::size_t>(std::min<std::int64_t>(pending_breaks, kept)), '\n');
      Append(quotation, breaks.data(), breaks.size(), pending_breaks);
      Append(quotation, line_.data(), line_.size(), line_length_);
      pending_breaks = 0;
    }
  }
  return quotation.length > 0;
}

}  // namespace quotes
