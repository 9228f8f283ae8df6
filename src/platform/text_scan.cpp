#include "platform/text_scan.h"

#include <string.h>

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace platform {
namespace {

constexpr std::size_t kBlock = 64;
constexpr char kEndOfFileMark = 26;

// Bit i of `cr` (of `lf`) is set when byte i of the block is a carriage
// return (a line feed).
struct BlockMasks {
  std::uint64_t cr;
  std::uint64_t lf;
};

BlockMasks PortableMasks(const char* block) {
  BlockMasks masks{0, 0};
  for (std::size_t i = 0; i < kBlock; ++i) {
    masks.cr |= static_cast<std::uint64_t>(block[i] == '\r') << i;
    masks.lf |= static_cast<std::uint64_t>(block[i] == '\n') << i;
  }
  return masks;
}

#if defined(__x86_64__)
// SSE2 is part of every x86-64 processor.
inline BlockMasks Sse2Masks(const char* block) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  BlockMasks masks{0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    masks.cr |= static_cast<std::uint64_t>(
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))))
                << (16 * i);
    masks.lf |= static_cast<std::uint64_t>(
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
                << (16 * i);
  }
  return masks;
}

__attribute__((target("avx2"))) inline std::uint64_t Avx2Bits(__m256i equal) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(equal)));
}

__attribute__((target("avx2"))) inline BlockMasks Avx2Masks(const char* block) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  return {Avx2Bits(_mm256_cmpeq_epi8(low, cr)) | (Avx2Bits(_mm256_cmpeq_epi8(high, cr)) << 32),
          Avx2Bits(_mm256_cmpeq_epi8(low, lf)) | (Avx2Bits(_mm256_cmpeq_epi8(high, lf)) << 32)};
}
#endif

inline unsigned LowestBit(std::uint64_t bits) {
  return static_cast<unsigned>(__builtin_ctzll(bits));
}
inline unsigned HighestBit(std::uint64_t bits) {
  return 63u - static_cast<unsigned>(__builtin_clzll(bits));
}

struct BlockScan {
  std::uint64_t found = 0;
  std::size_t last_line_end = 0;
  bool stopped = false;  // at a carriage return that may be data
};

// The bytes at offsets -1 and -2 of `data` as the block scan carries them:
// bit 0 of lf for a line feed at -1; bits 0 and 1 of cr for carriage returns
// at -2 and -1. Only bytes of the run count, so the start of the run has none.
struct Carry {
  std::uint64_t lf = 0;
  std::uint64_t cr = 0;
};

inline Carry CarryBefore(const char* run, std::size_t offset) {
  Carry carry;
  if (offset >= 1) {
    carry.lf = run[offset - 1] == '\n';
    carry.cr = static_cast<std::uint64_t>(run[offset - 1] == '\r') << 1;
  }
  if (offset >= 2) {
    carry.cr |= static_cast<std::uint64_t>(run[offset - 2] == '\r');
  }
  return carry;
}

// The exact scan, one 64-byte block at a time, with the mask builder of the
// processor at hand. Always inlined so that each caller's target applies.
template <BlockMasks (*Masks)(const char*)>
__attribute__((always_inline)) inline BlockScan ScanBlocks(const char* data, std::size_t size,
                                                           std::uint64_t wanted, Carry carry) {
  BlockScan scan;
  std::uint64_t lf_carry = carry.lf;
  std::uint64_t cr_carry = carry.cr;
  char tail[kBlock];
  for (std::size_t offset = 0; offset < size; offset += kBlock) {
    const char* block = data + offset;
    if (size - offset < kBlock) {
      std::memset(tail, 0, kBlock);
      std::memcpy(tail, block, size - offset);
      block = tail;
    }
    const BlockMasks masks = Masks(block);
    // A carriage return after a line feed is data when that line feed is
    // data, which it is unless a line end's carriage return stands before
    // it. Where it may be data the rules are left to the caller.
    const std::uint64_t lf_before = (masks.lf << 1) | lf_carry;
    const std::uint64_t cr_two_before = (masks.cr << 2) | cr_carry;
    const std::uint64_t doubtful = masks.cr & lf_before & ~cr_two_before;
    const std::uint64_t ends = doubtful ? masks.cr & ((doubtful & (0 - doubtful)) - 1) : masks.cr;
    const auto count = static_cast<std::uint64_t>(__builtin_popcountll(ends));
    if (count >= wanted - scan.found) {
      std::uint64_t left = ends;
      for (std::uint64_t skip = wanted - scan.found - 1; skip > 0; --skip) {
        left &= left - 1;
      }
      scan.found = wanted;
      scan.last_line_end = offset + LowestBit(left);
      return scan;
    }
    if (ends != 0) {
      scan.found += count;
      scan.last_line_end = offset + HighestBit(ends);
    }
    if (doubtful != 0) {
      scan.stopped = true;
      return scan;
    }
    lf_carry = masks.lf >> 63;
    cr_carry = masks.cr >> 62;
  }
  return scan;
}

// Runs of this many bytes are first only counted, which is all most of them
// need. The byte counters of the vector loops hold up to 255 per lane.
constexpr std::size_t kChunk = 2048;
// The part of a chunk that the wanted line end is looked for in block by block.
constexpr std::size_t kPiece = 256;

// The whole scan: plain chunks are counted at once; a chunk that holds a line
// feed before a carriage return, or the line end that is wanted, is scanned
// block by block.
template <BlockMasks (*Masks)(const char*),
          bool (*CountPlain)(const char*, std::size_t, std::uint64_t&)>
__attribute__((always_inline)) inline LineEndScan Scan(const char* data, std::size_t size,
                                                       std::uint64_t wanted) {
  LineEndScan scan;
  std::size_t offset = 0;
  // The run starts at a line start, so no line feed that is data stands
  // before its first byte: a carriage return there ends an empty line. Counted
  // from the second byte on, whose bytes before it are all in the run, the
  // first chunk too goes at once; the reader starts a run at every stride of
  // lines whose starts it notes. A few lines wanted are most likely all in
  // the first chunk, which the block scan then leaves at the last of them.
  if (size > kChunk && wanted > kChunk / kBlock / 2) {
    const std::uint64_t first = data[0] == '\r' ? 1 : 0;
    std::uint64_t plain = 0;
    if (CountPlain(data + 1, kChunk, plain) && first + plain < wanted) {
      scan.found = first + plain;
      offset = kChunk + 1;
    }
  }
  while (offset < size) {
    std::size_t length = size - offset < kChunk ? size - offset : kChunk;
    std::uint64_t plain = 0;
    if (offset > 0 && length == kChunk && CountPlain(data + offset, kChunk, plain)) {
      if (plain < wanted - scan.found) {
        scan.found += plain;
        offset += length;
        continue;
      }
      // The wanted line end is in this plain chunk: the pieces before the one
      // that holds it are counted at once too.
      std::uint64_t in_piece = 0;
      while (length > kPiece && CountPlain(data + offset, kPiece, in_piece) &&
             in_piece < wanted - scan.found) {
        scan.found += in_piece;
        offset += kPiece;
        length -= kPiece;
        in_piece = 0;
      }
    }
    const BlockScan blocks =
        ScanBlocks<Masks>(data + offset, length, wanted - scan.found, CarryBefore(data, offset));
    scan.found += blocks.found;
    if (scan.found == wanted || blocks.stopped) {
      if (blocks.found > 0) {
        scan.last_line_end = offset + blocks.last_line_end;
        return scan;
      }
      break;
    }
    offset += length;
  }
  if (scan.found > 0) {
    // Every carriage return before `offset` ended a counted line.
    const void* last = memrchr(data, '\r', offset);
    scan.last_line_end = static_cast<std::size_t>(static_cast<const char*>(last) - data);
  }
  return scan;
}

// Counts the carriage returns of `length` bytes (a chunk or a piece of one)
// and tells whether none of them follows a line feed; looks at the byte
// before them as well.
bool CountPlainPortable(const char* chunk, std::size_t length, std::uint64_t& count) {
  for (std::size_t i = 0; i < length; ++i) {
    if (chunk[i] == '\r') {
      if (chunk[i - 1] == '\n') {
        return false;
      }
      ++count;
    }
  }
  return true;
}

#if defined(__x86_64__)
bool CountPlainSse2(const char* chunk, std::size_t length, std::uint64_t& count) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  __m128i counters = _mm_setzero_si128();
  __m128i pairs = _mm_setzero_si128();
  for (std::size_t i = 0; i < length; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i - 1));
    const __m128i is_cr = _mm_cmpeq_epi8(bytes, cr);
    pairs = _mm_or_si128(pairs, _mm_and_si128(is_cr, _mm_cmpeq_epi8(before, lf)));
    counters = _mm_sub_epi8(counters, is_cr);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(pairs, _mm_setzero_si128())) != 0xFFFF) {
    return false;
  }
  const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
  count = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  return true;
}

__attribute__((target("avx2"))) bool CountPlainAvx2(const char* chunk, std::size_t length,
                                                    std::uint64_t& count) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  __m256i counters = _mm256_setzero_si256();
  __m256i pairs = _mm256_setzero_si256();
  for (std::size_t i = 0; i < length; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + i));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + i - 1));
    const __m256i is_cr = _mm256_cmpeq_epi8(bytes, cr);
    pairs = _mm256_or_si256(pairs, _mm256_and_si256(is_cr, _mm256_cmpeq_epi8(before, lf)));
    counters = _mm256_sub_epi8(counters, is_cr);
  }
  if (!_mm256_testz_si256(pairs, pairs)) {
    return false;
  }
  const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
  count = static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0)) +
          static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 1)) +
          static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 2)) +
          static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 3));
  return true;
}
#endif

std::size_t FindNulOrMarkPortable(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0' || data[i] == kEndOfFileMark) {
      return i;
    }
  }
  return size;
}

#if defined(__x86_64__)
std::size_t FindNulOrMarkSse2(const char* data, std::size_t size) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i mark = _mm_set1_epi8(kEndOfFileMark);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int hits =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, zero), _mm_cmpeq_epi8(bytes, mark)));
    if (hits != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
  }
  return i + FindNulOrMarkPortable(data + i, size - i);
}

__attribute__((target("avx2"))) std::size_t FindNulOrMarkAvx2(const char* data, std::size_t size) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i mark = _mm256_set1_epi8(kEndOfFileMark);
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
    const __m256i hits = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(low, zero), _mm256_cmpeq_epi8(low, mark)),
        _mm256_or_si256(_mm256_cmpeq_epi8(high, zero), _mm256_cmpeq_epi8(high, mark)));
    if (!_mm256_testz_si256(hits, hits)) {
      break;
    }
  }
  return i + FindNulOrMarkSse2(data + i, size - i);
}

__attribute__((target("avx2,popcnt"))) LineEndScan ScanAvx2(const char* data, std::size_t size,
                                                            std::uint64_t wanted) {
  return Scan<Avx2Masks, CountPlainAvx2>(data, size, wanted);
}
#endif

// The line ends of a block in which a carriage return follows a line feed
// that is data, where one line end decides the next: byte by byte over the
// carriage returns and line feeds, as the reader goes. Sets the line feeds
// that are data as well.
std::uint64_t ExactLineEnds(const BlockMasks& masks, std::uint64_t line_end_before,
                            std::uint64_t data_line_feed_before, std::uint64_t& data_line_feeds) {
  std::uint64_t ends = 0;
  std::uint64_t data = 0;
  for (std::uint64_t left = masks.cr | masks.lf; left != 0; left &= left - 1) {
    const unsigned i = LowestBit(left);
    const std::uint64_t bit = left & (0 - left);
    // Only bits below i are set yet, so the shifted masks say what byte i-1 is.
    const bool after_line_end = (((ends << 1) | line_end_before) >> i) & 1;
    const bool after_data = (((data << 1) | data_line_feed_before) >> i) & 1;
    if ((masks.cr & bit) != 0) {
      if (!after_data) {
        ends |= bit;
      }
    } else if (!after_line_end) {
      data |= bit;
    }
  }
  data_line_feeds = data;
  return ends;
}

// The tally of one run, one 64-byte block at a time, with the mask builder of
// the processor at hand. Always inlined so that each caller's target applies.
// The counts live in locals for the run, so that they stay in registers.
//
// Every byte a line holds is counted as it comes, so a line's length is
// needed only to tell whether it is long. A line that starts and ends in one
// block is shorter than a block, so with a limit of a block or more only the
// line that the block's first line end closes can be long, and a block costs
// the same whatever number of lines it ends. Below that (only tests ask for
// it) every line is measured.
template <BlockMasks (*Masks)(const char*), bool kEveryLine>
__attribute__((always_inline)) inline void TallyRun(LineTally::State& state, const char* data,
                                                    std::size_t size) {
  std::uint64_t lines = state.lines;
  std::uint64_t bytes = state.bytes;
  std::uint64_t open = state.open;
  std::uint64_t carriage_returns = state.carriage_returns;
  std::uint64_t line_feeds = state.line_feeds;
  std::uint64_t line_end_before = state.line_end_before;
  std::uint64_t data_line_feed_before = state.data_line_feed_before;
  const std::uint64_t long_line = state.long_line;
  char tail[kBlock];
  for (std::size_t offset = 0; offset < size; offset += kBlock) {
    const char* block = data + offset;
    const std::size_t length = size - offset < kBlock ? size - offset : kBlock;
    std::uint64_t valid = ~std::uint64_t{0};
    if (length < kBlock) {
      std::memset(tail, 0, kBlock);
      std::memcpy(tail, block, length);
      block = tail;
      valid = (std::uint64_t{1} << length) - 1;
    }
    const BlockMasks masks = Masks(block);
    carriage_returns += static_cast<std::uint64_t>(__builtin_popcountll(masks.cr));
    line_feeds += static_cast<std::uint64_t>(__builtin_popcountll(masks.lf));
    // Most blocks: every carriage return ends a line, and a line feed is data
    // unless a line end stands right before it. That holds unless a carriage
    // return follows a line feed that is data.
    std::uint64_t ends = masks.cr;
    std::uint64_t data_line_feeds = masks.lf & ~((ends << 1) | line_end_before);
    if ((masks.cr & ((data_line_feeds << 1) | data_line_feed_before)) != 0) [[unlikely]] {
      ends = ExactLineEnds(masks, line_end_before, data_line_feed_before, data_line_feeds);
    }
    // The bytes that lines hold: all but line ends and the line feeds that
    // belong to them.
    const std::uint64_t held = valid & ~ends & ~(masks.lf & ~data_line_feeds);
    bytes += static_cast<std::uint64_t>(__builtin_popcountll(held));
    lines += static_cast<std::uint64_t>(__builtin_popcountll(ends));
    if constexpr (kEveryLine) {
      std::uint64_t line = lines - static_cast<std::uint64_t>(__builtin_popcountll(ends));
      std::uint64_t rest = held;
      for (std::uint64_t left = ends; left != 0; left &= left - 1) {
        const std::uint64_t below = (left & (0 - left)) - 1;
        const std::uint64_t measured =
            open + static_cast<std::uint64_t>(__builtin_popcountll(rest & below));
        ++line;
        if (measured > long_line) {
          state.long_lines.push_back({line, measured});
        }
        open = 0;
        rest &= ~below;
      }
      open += static_cast<std::uint64_t>(__builtin_popcountll(rest));
    } else {
      // Without a line end the open line goes on through the block.
      const std::uint64_t before_first = (ends & (0 - ends)) - 1;
      const std::uint64_t closed =
          open + static_cast<std::uint64_t>(__builtin_popcountll(held & before_first));
      // Chosen without a branch: whether a block ends a line is as likely
      // as not, and a mispredicted branch costs more than the block.
      const std::uint64_t some = 0 - static_cast<std::uint64_t>(ends != 0);
      const std::uint64_t ended = closed & some;
      if (ended > long_line) [[unlikely]] {
        state.long_lines.push_back(
            {lines - static_cast<std::uint64_t>(__builtin_popcountll(ends)) + 1, ended});
      }
      const std::uint64_t up_to_last = (std::uint64_t{2} << HighestBit(ends | 1)) - 1;
      const std::uint64_t after_last =
          static_cast<std::uint64_t>(__builtin_popcountll(held & ~up_to_last));
      open = (after_last & some) | (closed & ~some);
    }
    // What the last byte of the block tells the next.
    line_end_before = (ends >> (length - 1)) & 1;
    data_line_feed_before = (data_line_feeds >> (length - 1)) & 1;
  }
  state.lines = lines;
  state.bytes = bytes;
  state.open = open;
  state.carriage_returns = carriage_returns;
  state.line_feeds = line_feeds;
  state.line_end_before = line_end_before;
  state.data_line_feed_before = data_line_feed_before;
}

template <BlockMasks (*Masks)(const char*)>
__attribute__((always_inline)) inline void TallyRun(LineTally::State& state, const char* data,
                                                    std::size_t size) {
  if (state.long_line >= kBlock) {
    TallyRun<Masks, false>(state, data, size);
  } else {
    TallyRun<Masks, true>(state, data, size);
  }
}

void TallyPortable(LineTally::State& state, const char* data, std::size_t size) {
  TallyRun<PortableMasks>(state, data, size);
}

#if defined(__x86_64__)
void TallySse2(LineTally::State& state, const char* data, std::size_t size) {
  TallyRun<Sse2Masks>(state, data, size);
}

__attribute__((target("avx2,popcnt"))) void TallyAvx2(LineTally::State& state, const char* data,
                                                      std::size_t size) {
  TallyRun<Avx2Masks>(state, data, size);
}
#endif

#if defined(__x86_64__)
// Asked of the processor here, when a scan first needs it, rather than
// through the compiler's __builtin_cpu_supports: that links a start-up
// routine of the compiler's runtime that asks the processor about everything
// at every start, and in a virtual machine each question leaves for the host
// (some 5 us here, about 40 us a start in all).
bool HasAvx2() {
  unsigned int max_leaf = 0;
  unsigned int b = 0;
  unsigned int c = 0;
  unsigned int d = 0;
  __cpuid(0, max_leaf, b, c, d);
  if (max_leaf < 7) {
    return false;
  }
  unsigned int a = 0;
  __cpuid(1, a, b, c, d);
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
    return false;
  }
  // The system must save the vector registers' upper halves as well.
  unsigned int xcr0_low = 0;
  unsigned int xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 0x6) != 0x6) {
    return false;
  }
  __cpuid_count(7, 0, a, b, c, d);
  return (b & bit_AVX2) != 0;
}
#endif

std::vector<ScanWidth> DetectWidths() {
  std::vector<ScanWidth> widths;
#if defined(__x86_64__)
  if (HasAvx2()) {
    widths.push_back(ScanWidth::Avx2);
  }
  widths.push_back(ScanWidth::Sse2);
#endif
  widths.push_back(ScanWidth::Portable);
  return widths;
}

ScanWidth BestWidth() {
  static const ScanWidth best = SupportedScanWidths().front();
  return best;
}

}  // namespace

const std::vector<ScanWidth>& SupportedScanWidths() {
  static const std::vector<ScanWidth> widths = DetectWidths();
  return widths;
}

LineEndScan FindLineEnds(ScanWidth width, const char* data, std::size_t size,
                         std::uint64_t wanted) {
  switch (width) {
#if defined(__x86_64__)
    case ScanWidth::Avx2:
      return ScanAvx2(data, size, wanted);
    case ScanWidth::Sse2:
      return Scan<Sse2Masks, CountPlainSse2>(data, size, wanted);
#endif
    default:
      return Scan<PortableMasks, CountPlainPortable>(data, size, wanted);
  }
}

LineEndScan FindLineEnds(const char* data, std::size_t size, std::uint64_t wanted) {
  return FindLineEnds(BestWidth(), data, size, wanted);
}

std::size_t FindNulOrEndOfFileMark(ScanWidth width, const char* data, std::size_t size) {
  switch (width) {
#if defined(__x86_64__)
    case ScanWidth::Avx2:
      return FindNulOrMarkAvx2(data, size);
    case ScanWidth::Sse2:
      return FindNulOrMarkSse2(data, size);
#endif
    default:
      return FindNulOrMarkPortable(data, size);
  }
}

std::size_t FindNulOrEndOfFileMark(const char* data, std::size_t size) {
  // A few bytes (the pointer file's one line) are looked at before the
  // processor is asked what it has: in a virtual machine each question costs
  // some 5 us, more than the bytes take, and a binary pick asks nothing else.
  // The C library's memchr, chosen when the program was loaded, asks nothing
  // either and goes a block at a time.
  if (size <= kChunk) {
    const void* nul = std::memchr(data, '\0', size);
    const std::size_t before_nul =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : size;
    const void* mark = std::memchr(data, kEndOfFileMark, before_nul);
    return mark != nullptr ? static_cast<std::size_t>(static_cast<const char*>(mark) - data)
                           : before_nul;
  }
  return FindNulOrEndOfFileMark(BestWidth(), data, size);
}

LineTally::LineTally(std::uint64_t long_line) : LineTally(long_line, BestWidth()) {}

LineTally::LineTally(std::uint64_t long_line, ScanWidth width) : width_(width) {
  state_.long_line = long_line;
}

void LineTally::Add(const char* data, std::size_t size) {
  switch (width_) {
#if defined(__x86_64__)
    case ScanWidth::Avx2:
      TallyAvx2(state_, data, size);
      return;
    case ScanWidth::Sse2:
      TallySse2(state_, data, size);
      return;
#endif
    default:
      TallyPortable(state_, data, size);
  }
}

void LineTally::Finish() {
  // A line holds at least one byte until its line end, so an open line is
  // one with bytes.
  if (state_.open > 0) {
    ++state_.lines;
    if (state_.open > state_.long_line) {
      state_.long_lines.push_back({state_.lines, state_.open});
    }
    state_.open = 0;
  }
}

}  // namespace platform
