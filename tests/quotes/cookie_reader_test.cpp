// The reader of import's sources over bytes handed out in pieces of every
// size: cookies and lines as fortune writes them, quotations past the limit
// measured but not kept, and a read error that is never taken for the end.
#include "quotes/cookie_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quotes {
namespace {

// Hands out `data` at most `piece` bytes a call, then fails with `error`
// instead of ending when `error` is not 0.
CookieReader::ReadFunction Pieces(std::string data, std::size_t piece, int error = 0) {
  // The position sits behind a shared pointer because the lambda's own captures are const while it
  // runs. Copies of the lambda also share it, so whichever copy is called goes on from the same
  // byte.
  auto at = std::make_shared<std::size_t>(0);
  return [data = std::move(data), piece, error, at](char* buffer, std::size_t size) -> long {
    // The error comes only once the data is used up, so the bytes before it arrive first. Further
    // calls at this point give the same result again.
    if (*at == data.size()) {
      if (error != 0) {
        errno = error;
        return -1;
      }
      return 0;
    }
    // With `piece` and `size` above 0 this is at least 1, since the end was handled above. A
    // return of 0 therefore means the end and nothing else.
    const std::size_t n = std::min({piece, size, data.size() - *at});
    std::memcpy(buffer, data.data() + *at, n);
    *at += n;
    return static_cast<long>(n);
  };
}

using Found = std::vector<std::pair<std::string, std::int64_t>>;

// One Quotation serves the whole loop, so Next has to replace what the call before left in it.
Found ReadAll(CookieReader& reader) {
  Found found;
  Quotation quotation;
  while (reader.Next(quotation)) {
    // whole() has to agree with the two sizes: "abcde" with length 11 is a cut quotation, "ok"
    // with length 2 a whole one.
    EXPECT_EQ(quotation.whole(),
              static_cast<std::size_t>(quotation.length) == quotation.text.size());
    found.emplace_back(quotation.text, quotation.length);
  }
  return found;
}

// `limit` is the number of bytes of a quotation that are kept. `expected` pairs the kept text with
// the full length, which may be larger.
struct ReaderCase {
  const char* name;
  std::string data;
  CookieReader::Form form;
  std::size_t limit;
  Found expected;
};

class CookieReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(CookieReaderTest, GivesEveryQuotationInPiecesOfAnySize) {
  const ReaderCase& c = GetParam();
  // Pieces of 1 byte put a call boundary between any two bytes, such as a CR and its line feed or
  // a "%" and its line end. The largest size hands out each case's data in one call. The source is
  // used up by a pass, so each size gets a new one.
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{1} << 20}) {
    SCOPED_TRACE(piece);
    CookieReader reader("SOURCE", Pieces(c.data, piece), c.form, c.limit);
    EXPECT_EQ(ReadAll(reader), c.expected);
  }
}

constexpr auto kCookies = CookieReader::Form::Cookies;
constexpr auto kLines = CookieReader::Form::Lines;
constexpr auto kStored = CookieReader::Form::Stored;

// In "breaks_past_the_limit_counted" the four line feeds count only because an "x" follows them: 4
// + 4 + 1 = 9, of which 5 bytes are kept. In "long_cookie_measured" the line feeds before the "%"
// are dropped, leaving 8 + 1 + 2 = 11. The stored form drops just one line feed, so "abcdef\n\n"
// measures 7, and a cookie of a single blank line is an empty quotation, not a skipped one.
INSTANTIATE_TEST_SUITE_P(
    Forms, CookieReaderTest,
    testing::Values(
        ReaderCase{
            "cookies", "one\n%\ntwo\nlines\n%\n", kCookies, 100, {{"one", 3}, {"two\nlines", 9}}},
        ReaderCase{"crlf_and_no_last_line_end",
                   "one\r\n%\r\nlast\r",
                   kCookies,
                   100,
                   {{"one", 3}, {"last", 4}}},
        ReaderCase{"blank_lines_at_the_end_dropped_inside_kept",
                   "\na\n\nb\n\n\n%\n",
                   kCookies,
                   100,
                   {{"\na\n\nb", 5}}},
        ReaderCase{"empty_cookies_are_no_quotation", "%\n%\n\n\n%\nx\n", kCookies, 100, {{"x", 1}}},
        ReaderCase{"a_percent_with_more_is_text", "%%\n% \n%\n", kCookies, 100, {{"%%\n% ", 5}}},
        ReaderCase{"a_cr_inside_stays", "a\rb\n%\n", kCookies, 100, {{"a\rb", 3}}},
        ReaderCase{"long_cookie_measured",
                   "abcdefgh\nij\n\n%\nok\n",
                   kCookies,
                   5,
                   {{"abcde", 11}, {"ok", 2}}},
        ReaderCase{
            "breaks_past_the_limit_counted", "abcd\n\n\n\nx\n%\n", kCookies, 5, {{"abcd\n", 9}}},
        ReaderCase{"a_line_of_the_limit_and_its_cr", "abcde\r\n%\n", kCookies, 5, {{"abcde", 5}}},
        ReaderCase{"lines",
                   "one\n\n\r\ntwo\r\n%\nlast",
                   kLines,
                   100,
                   {{"one", 3}, {"two", 3}, {"%", 1}, {"last", 4}}},
        ReaderCase{"long_line_measured", "abcdefgh\r\nok\n", kLines, 3, {{"abc", 8}, {"ok", 2}}},
        ReaderCase{"nothing", "", kCookies, 100, {}},
        // As strfile splits and fortune prints: every byte but the line feed
        // of the last line, blank lines kept, empty cookies skipped, and only
        // "%" and a line feed a delimiter.
        ReaderCase{"stored",
                   "%\none\n%\n\ntwo\r\n\n%\n%\n\n%\n%\r\n%%\nlast",
                   kStored,
                   100,
                   {{"one", 3}, {"\ntwo\r\n", 6}, {"", 0}, {"%\r\n%%\nlast", 10}}},
        ReaderCase{"stored_percent_at_the_end_is_text", "a\n%", kStored, 100, {{"a\n%", 3}}},
        ReaderCase{"stored_measured", "abcdef\n\n%\nxy\n", kStored, 2, {{"ab", 7}, {"xy", 2}}},
        ReaderCase{"stored_lengths_alone", "abc\n%\n\n%\n", kStored, 0, {{"", 3}, {"", 0}}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(CookieReader, AReadErrorIsNoEndOfFile) {
  // The cookie under way when the read fails is never given as a whole one.
  for (const auto form : {kCookies, kLines, kStored}) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4}, std::size_t{1} << 20}) {
      // The source fails after "two", which has no delimiter behind it. "one" is complete by then
      // and must still be given, even when a single call delivered all the bytes.
      CookieReader reader("COOKIES", Pieces("one\n%\ntwo", piece, EIO), form, 100);
      Quotation quotation;
      ASSERT_TRUE(reader.Next(quotation));
      EXPECT_EQ(quotation.text, "one");
      // In the lines form "%" is an ordinary line, so one more quotation comes before the failing
      // read.
      if (form == kLines) {
        ASSERT_TRUE(reader.Next(quotation));
        EXPECT_EQ(quotation.text, "%");
      }
      // A plain try block is used because both the name and the message of the exception are
      // checked. ADD_FAILURE does not throw, so it cannot be mistaken for the expected error.
      try {
        reader.Next(quotation);
        ADD_FAILURE() << "a read error passed for the end, giving \"" << quotation.text << '"';
      } catch (const CookieReadError& error) {
        EXPECT_EQ(error.name(), "COOKIES");
        EXPECT_STREQ(error.what(), "Input/output error");
      }
    }
  }
}

// Offsets count bytes from the start of the source. The first "#\n" takes 2 bytes, so "first"
// starts at 2; its 6 bytes and two more delimiter lines put "second" at 12. With "#" as the
// delimiter, the "%" line is part of the text.
TEST(CookieReader, StoredCookiesSayWhereTheyStartAndTakeTheIndexsDelimiter) {
  CookieReader reader("SOURCE", Pieces("#\nfirst\n#\n#\nsecond\n%\nstill\n", 3), kStored,
                      CookieReader::kWhole, '#');
  Quotation quotation;
  ASSERT_TRUE(reader.Next(quotation));
  EXPECT_EQ(quotation.text, "first");
  EXPECT_EQ(quotation.offset, 2u);
  ASSERT_TRUE(reader.Next(quotation));
  EXPECT_EQ(quotation.text, "second\n%\nstill");
  EXPECT_EQ(quotation.offset, 12u);
  EXPECT_FALSE(reader.Next(quotation));
}

// The flag flips on each call, so every real read, the one that reports the end included, comes
// after one that fails with EINTR. The failing call does not touch `inner`, so no bytes are lost.
// The lambda holds both variables by reference, so they have to outlive the reader.
TEST(CookieReader, AnInterruptedReadIsTriedAgain) {
  bool interrupted = false;
  auto inner = Pieces("one\n%\n", 2);
  CookieReader reader(
      "COOKIES",
      [&](char* buffer, std::size_t size) -> long {
        interrupted = !interrupted;
        if (interrupted) {
          errno = EINTR;
          return -1;
        }
        return inner(buffer, size);
      },
      kCookies, 100);
  EXPECT_EQ(ReadAll(reader), (Found{{"one", 3}}));
}

}  // namespace
}  // namespace quotes
