#include "text/terminal_safe.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/cp437.h"
#include "text/utf8.h"

namespace text {
namespace {

template <typename Sink>
void Decode(std::string_view bytes, Sink sink) {
  if (IsValidUtf8(bytes)) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t length = Utf8SequenceAt(bytes, i, &cp);
      sink(cp);
      i += length;
    }
    return;
  }
  // Decided for the whole string, as the windows decide it: DOS box drawing
  // would otherwise read as a UTF-8 letter here and there.
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    sink(byte < 0x80 ? char32_t{byte} : Cp437ToUnicode(byte));
  }
}

// Escape sequences as ECMA-48 frames them, followed code point by code
// point: ESC and the bytes after it up to a final byte, a control sequence
// (CSI) up to its final byte, a control string (OSC, DCS, SOS, PM, APC) up to
// its terminator (ST, or BEL as terminals take it for OSC). Each is left out
// whole, so that none leaves its tail on the screen ("[32m" after an ESC);
// a sequence cut short by the end of the text is left out too.
class SequenceFilter {
 public:
  enum class Step {
    Show,      // the code point is text
    Begin,     // it begins an escape sequence
    Sequence,  // it goes on with one
  };

  // What the code point is, given those before it. A sequence that a code
  // point it cannot hold breaks off ends there, and the code point is taken
  // afresh.
  Step Feed(char32_t cp) {
    switch (state_) {
      case State::Ground:
        return Introduce(cp);
      case State::Escape:
        if (cp == U'[') {
          state_ = State::ControlSequence;
        } else if (cp == U']' || cp == U'P' || cp == U'X' || cp == U'^' || cp == U'_') {
          state_ = State::ControlString;
        } else if (cp >= 0x20 && cp <= 0x2F) {
          state_ = State::EscapeIntermediate;
        } else if (cp >= 0x30 && cp <= 0x7E) {
          state_ = State::Ground;
        } else {
          state_ = State::Ground;
          return Introduce(cp);
        }
        return Step::Sequence;
      case State::EscapeIntermediate:
        if (cp >= 0x20 && cp <= 0x2F) {
          return Step::Sequence;
        }
        state_ = State::Ground;
        if (cp >= 0x30 && cp <= 0x7E) {
          return Step::Sequence;
        }
        return Introduce(cp);
      case State::ControlSequence:
        if (cp >= 0x20 && cp <= 0x3F) {
          return Step::Sequence;
        }
        state_ = State::Ground;
        if (cp >= 0x40 && cp <= 0x7E) {
          return Step::Sequence;
        }
        return Introduce(cp);
      case State::ControlString:
        if (cp == 0x1B) {
          state_ = State::StringEscape;
        } else if (cp == 0x07 || cp == 0x9C || cp == 0x18 || cp == 0x1A) {
          // BEL or ST ends the string, CAN or SUB cancels it.
          state_ = State::Ground;
        }
        return Step::Sequence;
      case State::StringEscape:
        if (cp == U'\\') {
          state_ = State::Ground;
          return Step::Sequence;
        }
        // Another sequence began with that ESC, and the string is over.
        state_ = State::Escape;
        Feed(cp);
        return Step::Begin;
    }
    return Step::Show;
  }

 private:
  enum class State {
    Ground,
    Escape,
    EscapeIntermediate,
    ControlSequence,
    ControlString,
    StringEscape,
  };

  Step Introduce(char32_t cp) {
    switch (cp) {
      case 0x1B:
        state_ = State::Escape;
        return Step::Begin;
      case 0x9B:
        state_ = State::ControlSequence;
        return Step::Begin;
      case 0x90:  // DCS
      case 0x98:  // SOS
      case 0x9D:  // OSC
      case 0x9E:  // PM
      case 0x9F:  // APC
        state_ = State::ControlString;
        return Step::Begin;
      default:
        return Step::Show;
    }
  }

  State state_ = State::Ground;
};

// Calls show(cp) for every code point of the text outside escape sequences,
// and sequence() once for each sequence left out.
template <typename Show, typename Sequence>
void WithoutSequences(std::string_view bytes, Show show, Sequence sequence) {
  SequenceFilter filter;
  Decode(bytes, [&](char32_t cp) {
    switch (filter.Feed(cp)) {
      case SequenceFilter::Step::Show:
        show(cp);
        break;
      case SequenceFilter::Step::Begin:
        sequence();
        break;
      case SequenceFilter::Step::Sequence:
        break;
    }
  });
}

}  // namespace

bool IsTerminalControl(char32_t cp) {
  if (cp == U'\n' || cp == U'\t') {
    return false;
  }
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

std::string ToUtf8(std::string_view bytes) {
  // Valid UTF-8 decoded and spelt again is the same bytes.
  if (IsValidUtf8(bytes)) {
    return std::string(bytes);
  }
  return Cp437ToUtf8(bytes);
}

std::string Cp437ToUtf8(std::string_view bytes) {
  // The UTF-8 spelling of each byte from 128 up, made once; every glyph of
  // the code page is in the first plane, three bytes at most.
  struct Spelling {
    char bytes[3];
    unsigned char length;
  };
  static const std::array<Spelling, 128> spellings = [] {
    std::array<Spelling, 128> table{};
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      std::string spelt;
      AppendUtf8(spelt, Cp437ToUnicode(static_cast<unsigned char>(byte)));
      Spelling& entry = table[byte - 0x80];
      entry.length = static_cast<unsigned char>(spelt.size());
      spelt.copy(entry.bytes, spelt.size());
    }
    return table;
  }();
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The run of bytes below 128, which stand for themselves, in one append.
    std::size_t run = i;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) {
      ++run;
    }
    out.append(bytes.data() + i, run - i);
    if (run == bytes.size()) {
      break;
    }
    const Spelling& spelling = spellings[static_cast<unsigned char>(bytes[run]) - 0x80];
    out.append(spelling.bytes, spelling.length);
    i = run + 1;
  }
  return out;
}

namespace {

// True when no byte of the text can be read as a terminal control, whether
// the text is read as UTF-8 or through code page 437: no C0 byte but line
// feed and tab, no DEL, and no 0xC2 followed by 0x80 to 0x9F (a C1 control
// spelt in UTF-8). Every escape sequence begins with one of those, and the
// code page's glyphs for the bytes from 128 up are none of them.
bool HoldsNoControl(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  // Whether any byte of the word is zero, or below n (n at most 128).
  const auto any_zero = [](std::uint64_t word) {
    return ((word - kOnes) & ~word & kHighBits) != 0;
  };
  const auto any_below = [](std::uint64_t word, std::uint64_t n) {
    return ((word - kOnes * n) & ~word & kHighBits) != 0;
  };
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    // Eight bytes at a time while none is below 32, DEL or 0xC2.
    while (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      if (any_below(word, 0x20) || any_zero(word ^ (kOnes * 0x7F)) ||
          any_zero(word ^ (kOnes * 0xC2))) {
        break;
      }
      i += 8;
    }
    // The word that held one (or the tail) byte by byte.
    const std::size_t word_end = std::min(size, i + 8);
    for (; i < word_end; ++i) {
      const auto byte = static_cast<unsigned char>(data[i]);
      if (byte < 0x20) {
        if (byte != '\n' && byte != '\t') {
          return false;
        }
      } else if (byte == 0x7F) {
        return false;
      } else if (byte == 0xC2 && i + 1 < size) {
        const auto next = static_cast<unsigned char>(data[i + 1]);
        if (next >= 0x80 && next < 0xA0) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

std::string ToTerminalText(std::string_view bytes) {
  // Nothing to leave out: the text as ToUtf8 spells it, without a walk code
  // point by code point.
  if (HoldsNoControl(bytes)) {
    return ToUtf8(bytes);
  }
  return ToTerminalTextByCodePoint(bytes);
}

std::string ToTerminalTextByCodePoint(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  WithoutSequences(
      bytes,
      [&out](char32_t cp) {
        if (!IsTerminalControl(cp)) {
          AppendUtf8(out, cp);
        }
      },
      [] {});
  return out;
}

std::string ToTerminalLine(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto mark = [&out] { out += '?'; };
  WithoutSequences(
      bytes,
      [&out, &mark](char32_t cp) {
        if (IsTerminalControl(cp) || cp == U'\n' || cp == U'\t') {
          mark();
        } else {
          AppendUtf8(out, cp);
        }
      },
      mark);
  return out;
}

}  // namespace text
