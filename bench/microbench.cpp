// Microbenchmarks of the loops the file-output mode and the converter spend
// their time in: passing over text lines, picking from a text and a binary
// quote file, scrambling a line. Each works on files it writes into a
// temporary directory of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/failure.h"
#include "platform/random_pick.h"
#include "platform/text_file.h"
#include "quotes/binary_quote_file.h"
#include "quotes/converter.h"
#include "quotes/line_scrambler.h"
#include "quotes/text_quote_file.h"

namespace {

constexpr platform::Site kBenchSite{platform::kStartupModule, 0xBE00};

// A temporary directory that holds a text collection of `lines` quotations of
// about 170 bytes each (the mean length of the fortune cookies), some with a
// line feed inside, and its binary form when it fits the format.
class Collection {
 public:
  explicit Collection(std::int64_t lines) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern + "/";
    std::ofstream out(dir_ + "QUOTES.DAT", std::ios::binary);
    out << "A benchmark collection\r\n";
    const std::string words =
        "Whatever is worth doing at all is worth doing well; and nothing can be well done "
        "without attention.\n\t-- an old saying, set here only to give the line a length";
    for (std::int64_t i = 0; i < lines; ++i) {
      out << words.substr(0, 120 + static_cast<std::size_t>(i % 50)) << "\r\n";
      bytes_ += 120 + i % 50 + 2;
    }
    out.close();
    if (lines < quotes::kMaxLines) {
      quotes::ConvertToBinary(dir_ + "QUOTES.DAT", dir_ + "QUOTES.BIN");
    }
  }
  ~Collection() { std::filesystem::remove_all(dir_); }
  const std::string& dir() const { return dir_; }
  std::int64_t bytes() const { return bytes_; }

 private:
  std::string dir_;
  std::int64_t bytes_ = 0;
};

// Always draws the same number, so every run passes over the same lines.
class FixedSource final : public platform::UniformSource {
 public:
  explicit FixedSource(double r) : r_(r) {}
  double Draw() override { return r_; }

 private:
  double r_;
};

void BM_SkipEveryLine(benchmark::State& state) {
  Collection collection(state.range(0));
  for (auto _ : state) {
    platform::TextReader reader(collection.dir() + "QUOTES.DAT", kBenchSite);
    std::int64_t lines = 0;
    while (!reader.AtEnd(kBenchSite)) {
      reader.SkipLine(kBenchSite);
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * collection.bytes());
}
BENCHMARK(BM_SkipEveryLine)->Arg(15217)->Arg(600000)->Unit(benchmark::kMillisecond);

void BM_ReadDatQuoteMiddle(benchmark::State& state) {
  Collection collection(state.range(0));
  FixedSource middle(0.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        quotes::ReadDatQuote(collection.dir(), "QUOTES.DAT", false, middle).quote);
  }
  // One and a half passes over the file.
  state.SetBytesProcessed(state.iterations() * collection.bytes() * 3 / 2);
}
BENCHMARK(BM_ReadDatQuoteMiddle)->Arg(15217)->Arg(600000)->Unit(benchmark::kMillisecond);

void BM_ReadBinQuote(benchmark::State& state) {
  Collection collection(15217);
  FixedSource middle(0.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        quotes::ReadBinQuote(collection.dir(), "QUOTES.BIN", false, middle).quote);
  }
}
BENCHMARK(BM_ReadBinQuote)->Unit(benchmark::kMicrosecond);

void BM_ConvertToBinary(benchmark::State& state) {
  Collection collection(15217);
  for (auto _ : state) {
    quotes::ConvertToBinary(collection.dir() + "QUOTES.DAT", collection.dir() + "OUT.BIN");
  }
  state.SetBytesProcessed(state.iterations() * collection.bytes());
}
BENCHMARK(BM_ConvertToBinary)->Unit(benchmark::kMillisecond);

void BM_EncodeDecodeLongestLine(benchmark::State& state) {
  std::string line(static_cast<std::size_t>(quotes::kMaxLineLength), '\0');
  for (std::size_t i = 0; i < line.size(); ++i) {
    line[i] = static_cast<char>(i * 131 + 7);
  }
  for (auto _ : state) {
    quotes::EncodeLine(line, quotes::kStartValue);
    quotes::DecodeLine(line, quotes::kStartValue);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()) * 2);
}
BENCHMARK(BM_EncodeDecodeLongestLine);

}  // namespace
