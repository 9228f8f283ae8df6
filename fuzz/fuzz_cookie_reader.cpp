// The cookie reader (import's, and the cookie collections') over arbitrary bytes, handed
// out in pieces of changing size, checked against a plain model that holds
// the whole input: every quotation with its whole length, never more than the
// limit of it kept, and a read error, where one is put in, always reported and
// never taken for the end (no cookie it cut short is given).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "quotes/cookie_reader.h"

namespace {

using Form = quotes::CookieReader::Form;

// The lines of `data`: a line feed ends one, one carriage return before it
// is dropped, and a last line needs no line feed.
std::vector<std::string> ModelLines(const std::string& data) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    const bool fed = end != std::string::npos;
    if (!fed)
      end = data.size();
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
    start = fed ? end + 1 : end;
  }
  return lines;
}

// The quotations of `lines`: in cookies, the lines between "%" lines joined
// by line feeds, blank lines at the end dropped, empty cookies none; the last
// cookie counts only when `last_counts` (the data ended rather than failed).
std::vector<std::string> ModelQuotations(const std::vector<std::string>& lines, Form form,
                                         bool last_counts) {
  std::vector<std::string> quotations;
  if (form == Form::Lines) {
    for (const std::string& line : lines)
      if (!line.empty())
        quotations.push_back(line);
    return quotations;
  }
  std::string cookie;
  bool has_lines = false;
  auto finish = [&] {
    while (!cookie.empty() && cookie.back() == '\n')
      cookie.pop_back();
    if (has_lines && !cookie.empty())
      quotations.push_back(cookie);
    cookie.clear();
    has_lines = false;
  };
  for (const std::string& line : lines) {
    if (line == "%") {
      finish();
      continue;
    }
    if (has_lines)
      cookie += '\n';
    cookie += line;
    has_lines = true;
  }
  if (last_counts)
    finish();
  return quotations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input_data, std::size_t size) {
  fuzz::InputReader input(input_data, size);
  const std::uint8_t limit_byte = input.Byte();
  const std::uint8_t flags = input.Byte();
  const std::uint16_t error_word = input.Word();
  const std::string data(input.Rest());

  const std::size_t limit = (limit_byte & 0x80) != 0 ? 32767 : 1 + (limit_byte & 0x3F);
  const Form form = (flags & 1) != 0 ? Form::Lines : Form::Cookies;
  const bool fail = (flags & 2) != 0;
  const std::size_t error_at = fail ? error_word % (data.size() + 1) : data.size();
  const std::size_t largest_piece = (flags >> 2) == 63 ? 65536 : 1 + (flags >> 2);

  // What the reader may give: with a read error, only the quotations whose
  // last line ended before it (a cookie's when its "%" line did).
  const std::string seen = data.substr(0, error_at);
  const std::size_t last_feed = seen.rfind('\n');
  const std::string whole_lines = !fail                            ? seen
                                  : last_feed == std::string::npos ? std::string()
                                                                   : seen.substr(0, last_feed + 1);
  const std::vector<std::string> expected = ModelQuotations(ModelLines(whole_lines), form, !fail);

  std::size_t at = 0;
  std::uint32_t state = error_word * 2654435761u + flags;
  auto read = [&](char* buffer, std::size_t room) -> long {
    if (at == error_at) {
      if (fail) {
        errno = EIO;
        return -1;
      }
      return 0;
    }
    state = state * 1103515245u + 12345u;
    std::size_t piece = 1 + (state >> 8) % largest_piece;
    piece = std::min({piece, room, error_at - at});
    std::memcpy(buffer, data.data() + at, piece);
    at += piece;
    return static_cast<long>(piece);
  };

  quotes::CookieReader reader("SOURCE", read, form, limit);
  quotes::Quotation quotation;
  std::size_t index = 0;
  bool failed = false;
  try {
    while (reader.Next(quotation)) {
      if (index >= expected.size())
        fuzz::Finding("the reader gives more quotations than the model");
      const std::string& want = expected[index];
      if (quotation.length != static_cast<std::int64_t>(want.size()))
        fuzz::Finding("length differs from the model, quotation " + std::to_string(index));
      if (quotation.text.size() > limit)
        fuzz::Finding("more than the limit kept");
      if (quotation.text != want.substr(0, limit))
        fuzz::Finding("text differs from the model, quotation " + std::to_string(index));
      if (quotation.whole() != (want.size() <= limit))
        fuzz::Finding("whole() is wrong, quotation " + std::to_string(index));
      ++index;
    }
  } catch (const quotes::CookieReadError& error) {
    failed = true;
    if (!fail)
      fuzz::Finding(std::string("a failure without a read error: ") + error.what());
    if (error.name() != "SOURCE" || error.error() != EIO ||
        std::string(error.what()) != std::strerror(EIO))
      fuzz::Finding(std::string("the read error reported as ") + error.name() + ": " +
                    error.what());
  }
  if (fail && !failed)
    fuzz::Finding("a read error taken for the end of the data");
  if (index != expected.size())
    fuzz::Finding("the reader gives fewer quotations than the model");
  return 0;
}
