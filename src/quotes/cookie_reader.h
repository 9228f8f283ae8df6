// The quotations of a fortune cookie file (cookies between lines holding only
// the delimiter, "%") or of a plain text file (one quotation per line), read
// in bounded memory: a quotation longer than the limit is measured to its end
// but only its first bytes are kept, so a file of one endless line costs no
// more than a file of short ones. The cookie collection reads its file in the
// stored form, import its sources in the other two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace quotes {

struct Quotation {
  std::string text;          // the bytes, or the first `limit` of them
  std::int64_t length = 0;   // the whole length, kept or not
  std::uint64_t offset = 0;  // where in the data its first line starts
  bool whole() const { return static_cast<std::uint64_t>(length) == text.size(); }
};

// A read of the data failed: what() is the system's reason, name() the
// source's name the reader was given.
class CookieReadError : public std::runtime_error {
 public:
  CookieReadError(std::string name, int error);
  const std::string& name() const { return name_; }
  int error() const { return error_; }

 private:
  std::string name_;
  int error_;
};

class CookieReader {
 public:
  enum class Form {
    // Cookies as strfile splits them and fortune prints them: every line up
    // to the next line that is the delimiter and a line feed, line ends and
    // all, but the line feed that ends the cookie's last line. A cookie of no
    // bytes at all is none; one blank line is an empty quotation.
    Stored,
    // Cookies as import stores them: a carriage return before a line feed is
    // dropped, and so are the blank lines at a cookie's end; a cookie with
    // nothing in it is no quotation.
    Cookies,
    // Every line that is not empty is a quotation.
    Lines,
  };

  // Puts up to `size` bytes into `buffer` and returns how many, 0 at the end
  // of the data, or -1 with errno set when the data cannot be read.
  using ReadFunction = std::function<long(char* buffer, std::size_t size)>;

  static constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max() - 1;

  // `name` is what a read error is reported with.
  CookieReader(std::string name, ReadFunction read, Form form, std::size_t limit,
               char delimiter = '%');

  // The next quotation; false at the end of the data. A line ends at a line
  // feed. A read error is a CookieReadError, never the end: a cookie cut
  // short by it is not given.
  bool Next(Quotation& quotation);

 private:
  bool NextLine();
  bool Fill();
  void Append(Quotation& quotation, const char* bytes, std::size_t size, std::int64_t length);
  bool IsDelimiterLine() const;
  bool NextStored(Quotation& quotation);

  std::string name_;
  ReadFunction read_;
  Form form_;
  std::size_t limit_;
  char delimiter_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::uint64_t position_ = 0;  // bytes of the data consumed
  // The line just read: its first limit + 1 bytes, its whole length, where
  // it starts and whether a line feed ended it.
  std::string line_;
  std::int64_t line_length_ = 0;
  std::uint64_t line_start_ = 0;
  bool line_ended_ = false;
};

}  // namespace quotes
