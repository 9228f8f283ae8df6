// The quotations of a fortune cookie file (cookies between lines holding only
// "%") or of a plain text file (one quotation per line), read in bounded
// memory: a quotation longer than the limit is measured to its end but only
// its first bytes are kept, so a file of one endless line costs no more than
// a file of short ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tool {

struct Quotation {
  std::string text;         // the bytes, or the first `limit` of them
  std::int64_t length = 0;  // the whole length, kept or not
  bool whole() const { return static_cast<std::uint64_t>(length) == text.size(); }
};

class CookieReader {
 public:
  enum class Form {
    Cookies,  // cookies between "%" lines; a cookie's line breaks are kept
    Lines,    // every line that is not empty is a quotation
  };

  // Puts up to `size` bytes into `buffer` and returns how many, 0 at the end
  // of the data, or -1 with errno set when the data cannot be read.
  using ReadFunction = std::function<long(char* buffer, std::size_t size)>;

  // `name` is what a read error is reported with.
  CookieReader(std::string name, ReadFunction read, Form form, std::size_t limit);

  // The next quotation; false at the end of the data. A line ends at a line
  // feed, a carriage return before it is dropped. Blank lines at a cookie's
  // end are not part of it, and a cookie with nothing in it is no quotation.
  // A read error is a ToolError naming the source, never the end: a cookie
  // cut short by it is not given.
  bool Next(Quotation& quotation);

 private:
  bool NextLine();
  bool Fill();
  void Append(Quotation& quotation, const char* bytes, std::size_t size, std::int64_t length);

  std::string name_;
  ReadFunction read_;
  Form form_;
  std::size_t limit_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  // The line just read: its first limit + 1 bytes, and its whole length.
  std::string line_;
  std::int64_t line_length_ = 0;
};

}  // namespace tool
