/*
 * Scrambles and restores bytes in place, the line functions passing their string on to the byte
 * functions. Both directions carry the previous plain byte forward, so decoding needs the start
 * value used for encoding and must begin at the same byte. Encoding can take 16 bytes at a time
 * because the plain bytes are all there; decoding needs each result for the next byte.
 */
#include "quotes/line_scrambler.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace quotes {

void EncodeBytes(std::span<char> bytes, std::int16_t start_value) {
  // Each scrambled byte is its plain byte plus the plain byte before it, so
  // many bytes can go at once: the bytes plus themselves moved by one.
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // Only the low byte counts. From 90, the bytes 65, 66 become 155, 131.
  unsigned chaining = static_cast<unsigned>(start_value) & 0xFFu;
  std::size_t i = 0;
#if defined(__x86_64__)
  for (; i + 16 <= size; i += 16) {
    const __m128i plain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i before =
        _mm_or_si128(_mm_slli_si128(plain, 1), _mm_cvtsi32_si128(static_cast<int>(chaining)));
    // Must be read before the store below replaces the plain byte with its scrambled one.
    chaining = data[i + 15];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), _mm_add_epi8(plain, before));
  }
#endif
  for (; i < size; ++i) {
    const unsigned plain = data[i];
    data[i] = static_cast<unsigned char>((plain + chaining) & 0xFFu);
    chaining = plain;
  }
}

void DecodeBytes(std::span<char> bytes, std::int16_t start_value) {
  unsigned chaining = static_cast<unsigned>(start_value) & 0xFFu;
  for (char& byte : bytes) {
    const unsigned scrambled = static_cast<unsigned char>(byte);
    // The mask undoes the wrap: 10 after a chaining value of 90 gives 176.
    const unsigned plain = (scrambled - chaining) & 0xFFu;
    byte = static_cast<char>(static_cast<unsigned char>(plain));
    chaining = plain;
  }
}

std::string& EncodeLine(std::string& line, std::int16_t start_value) {
  EncodeBytes(line, start_value);
  return line;
}

std::string& DecodeLine(std::string& line, std::int16_t start_value) {
  DecodeBytes(line, start_value);
  return line;
}

}  // namespace quotes
