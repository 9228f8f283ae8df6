// ReadBinQuote over arbitrary file contents, checked against a plain model of
// the reader: the count at position 23, entry 1 straight after it, the chosen
// entry by the index alone, bytes past the end read as zero, a position of 0
// or below is "Bad record number", a negative length "Illegal function call".
// The pick is steered by the input, so every entry (and every hostile one)
// can be reached.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "platform/failure.h"
#include "platform/random_pick.h"
#include "quotes/binary_quote_file.h"

namespace {

class FixedSource final : public platform::UniformSource {
 public:
  explicit FixedSource(double r) : r_(r) {}
  double Draw() override { return r_; }

 private:
  double r_;
};

struct Outcome {
  std::optional<std::string> failure;  // the message, when the read fails
  std::string quote;
  std::optional<std::string> title;
};

std::uint8_t ByteAt(const std::string& file, std::int64_t offset) {
  return offset >= 0 && offset < static_cast<std::int64_t>(file.size())
             ? static_cast<std::uint8_t>(file[static_cast<std::size_t>(offset)])
             : 0;
}

std::int16_t Int16At(const std::string& file, std::int64_t offset) {
  return static_cast<std::int16_t>(ByteAt(file, offset) | (ByteAt(file, offset + 1) << 8));
}

std::int32_t Int32At(const std::string& file, std::int64_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | ByteAt(file, offset + i);
  return static_cast<std::int32_t>(v);
}

// The line entry `offset` points at, decoded; nullopt with `failure` set when
// the entry cannot be read.
std::optional<std::string> ModelLine(const std::string& file, std::int64_t entry_offset,
                                     Outcome& outcome) {
  const std::int32_t position = Int32At(file, entry_offset);
  const std::int16_t length = Int16At(file, entry_offset + 4);
  if (position <= 0) {
    outcome.failure = platform::msg::kBadRecordNumber;
    return std::nullopt;
  }
  if (length < 0) {
    outcome.failure = platform::msg::kIllegalFunctionCall;
    return std::nullopt;
  }
  std::string line;
  unsigned k = 90;
  for (std::int64_t i = 0; i < length; ++i) {
    unsigned p = (ByteAt(file, position - 1 + i) - k) & 0xFF;
    line.push_back(static_cast<char>(p));
    k = p;
  }
  return line;
}

Outcome Model(const std::string& file, bool show_title, double r) {
  Outcome outcome;
  const std::int16_t count = Int16At(file, 22);
  if (show_title) {
    outcome.title = ModelLine(file, 24, outcome);
    if (outcome.failure)
      return outcome;
  }
  // The program's own choice where the format leaves the count open: a title
  // alone reads as a text file's missing first quotation, no entries at all
  // as the missing record.
  if (count == 1) {
    outcome.failure = platform::msg::kInputPastEnd;
    return outcome;
  }
  if (count < 1) {
    outcome.failure = platform::msg::kBadRecordNumber;
    return outcome;
  }
  const std::int64_t chosen = static_cast<std::int64_t>(platform::ScaleToCount(r, count - 1)) + 1;
  if (chosen < 1 || chosen > count - 1)
    fuzz::Finding("ScaleToCount left its range");
  if (auto quote = ModelLine(file, 24 + 6 * chosen, outcome))
    outcome.quote = *quote;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t flags = input.Byte();
  const bool show_title = flags & 1;
  double r;
  switch ((flags >> 1) & 3) {
    case 0:
      r = 0.0;
      break;
    case 1:
      r = 1.0 - 0x1p-53;  // the largest draw below 1
      break;
    default:
      r = input.Word() / 65536.0;
  }
  const std::string file(input.Rest());
  fuzz::WriteScratchFile("PICK.BIN", file);
  const Outcome expected = Model(file, show_title, r);

  Outcome actual;
  FixedSource source(r);
  try {
    quotes::QuotePick pick =
        quotes::ReadBinQuote(fuzz::ScratchDirectory(), "PICK.BIN", show_title, source);
    actual.quote = pick.quote;
    actual.title = pick.title;
  } catch (const platform::Failure& failure) {
    actual.failure = failure.what();
  }
  if (actual.failure != expected.failure)
    fuzz::Finding("failure differs: got '" + actual.failure.value_or("none") + "', expected '" +
                  expected.failure.value_or("none") + "'");
  if (!expected.failure) {
    if (actual.quote != expected.quote)
      fuzz::Finding("quotation differs from the index");
    if (actual.title != expected.title)
      fuzz::Finding("title differs from entry 1");
  }
  return 0;
}
