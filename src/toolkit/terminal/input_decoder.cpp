/*
 * Decodes characters one at a time through a state machine and queues the resulting events until
 * Next takes them. Plain characters go through Ground; ESC opens a sequence whose bytes gather in
 * csi_, ss3_modifier_ or x10_bytes_, and the matching Finish method interprets them once the
 * sequence is complete. ModifiedKeySequences builds its list from the same key tables that the
 * decoder searches, so both change together. Callers feed input, call Flush when a begun sequence
 * gets no continuation, and drain the queue with Next.
 */
#include "toolkit/terminal/input_decoder.h"

#include <array>
#include <charconv>
#include <utility>

namespace toolkit::terminal {
namespace {

constexpr char32_t kEsc = 0x1b;
// Limit on the bytes kept for one ESC [ sequence. Longer ones are still followed to their final
// byte, so that their tail is not typed as text.
constexpr std::size_t kMaxCsiLength = 32;

KeyEvent MakeKey(Key key, bool shift = false, bool ctrl = false, bool alt = false) {
  KeyEvent event;
  event.key = key;
  event.shift = shift;
  event.ctrl = ctrl;
  event.alt = alt;
  return event;
}

// xterm encodes modifiers as 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
void ApplyXtermModifier(int modifier, KeyEvent& key) {
  // 0 means the parameter was absent and 1 means no modifier, so both leave the key as it is.
  // Flags are added and not cleared: 5 gives bits 4, which sets Ctrl and keeps a Shift that was
  // already there.
  if (modifier < 2) {
    return;
  }
  const int bits = modifier - 1;
  key.shift = key.shift || (bits & 1) != 0;
  key.alt = key.alt || (bits & 2) != 0 || (bits & 8) != 0;
  key.ctrl = key.ctrl || (bits & 4) != 0;
}

// Relies on F1 to F12 being consecutive enumerators: 4 gives F1 + 3, which is F4.
std::optional<Key> FunctionKey(int number) {
  if (number < 1 || number > 12) {
    return std::nullopt;
  }
  return static_cast<Key>(static_cast<int>(Key::F1) + number - 1);
}

// A key that a final byte names, after ESC [ or ESC O.
struct FinalKey {
  char letter;
  Key key;
};

// The arrows, Home, End and F1 to F4, whose final byte both ESC [ and ESC O
// sequences use: xterm's ESC [ 1 ; 5 A, konsole's ESC O 5 A.
constexpr std::array kFinalKeys{
    FinalKey{'A', Key::Up},   FinalKey{'B', Key::Down}, FinalKey{'C', Key::Right},
    FinalKey{'D', Key::Left}, FinalKey{'H', Key::Home}, FinalKey{'F', Key::End},
    FinalKey{'P', Key::F1},   FinalKey{'Q', Key::F2},   FinalKey{'R', Key::F3},
    FinalKey{'S', Key::F4},
};

// rxvt's Shift and Ctrl with the arrows: ESC [ a (Shift+Up) and ESC O a
// (Ctrl+Up), b Down, c Right, d Left.
constexpr std::array kRxvtArrows{
    FinalKey{'a', Key::Up},
    FinalKey{'b', Key::Down},
    FinalKey{'c', Key::Right},
    FinalKey{'d', Key::Left},
};

// Widens the table's letter instead of narrowing the input, so a character outside the range of
// char cannot match by truncation.
template <std::size_t N>
std::optional<Key> KeyOfFinal(const std::array<FinalKey, N>& keys, char32_t final_byte) {
  for (const FinalKey& named : keys) {
    if (static_cast<char32_t>(named.letter) == final_byte) {
      return named.key;
    }
  }
  return std::nullopt;
}

// The keys of ESC [ number ~, and the forms in which terminals send them
// modified: xterm's ESC [ 15 ; 5 ~, rxvt's ESC [ 15 ^ (and $, @).
struct NumberedKey {
  int number;
  Key key;
  // The two flags choose which sequences ModifiedKeySequences lists. Decoding does not consult
  // them: ESC [ 1 ; 5 ~ still comes out as Ctrl+Home although row 1 has both false.
  bool xterm_modified;
  bool rxvt_modified;
};

// A table and not arithmetic, because the numbering has gaps: F5 is 15 but F6 is 17, and F10 is 21
// but F11 is 23.
constexpr std::array kNumberedKeys{
    NumberedKey{1, Key::Home, false, false},  // linux and screen's Home and End
    NumberedKey{2, Key::Insert, true, true},
    NumberedKey{3, Key::Delete, true, true},
    NumberedKey{4, Key::End, false, false},
    NumberedKey{5, Key::PageUp, true, true},
    NumberedKey{6, Key::PageDown, true, true},
    NumberedKey{7, Key::Home, false, true},  // rxvt numbers Home, End and F1 to F4 too
    NumberedKey{8, Key::End, false, true},
    NumberedKey{11, Key::F1, false, true},
    NumberedKey{12, Key::F2, false, true},
    NumberedKey{13, Key::F3, false, true},
    NumberedKey{14, Key::F4, false, true},
    NumberedKey{15, Key::F5, true, true},
    NumberedKey{17, Key::F6, true, true},
    NumberedKey{18, Key::F7, true, true},
    NumberedKey{19, Key::F8, true, true},
    NumberedKey{20, Key::F9, true, true},
    NumberedKey{21, Key::F10, true, true},
    NumberedKey{23, Key::F11, true, true},
    NumberedKey{24, Key::F12, true, true},
};

// An absent number arrives as 0, which has no row and so gives no key.
std::optional<Key> KeyOfNumber(int number) {
  for (const NumberedKey& numbered : kNumberedKeys) {
    if (numbered.number == number) {
      return numbered.key;
    }
  }
  return std::nullopt;  // bracketed paste marks and the like
}

// rxvt's ending of a numbered key names its modifiers, given here as
// xterm's modifier numbers: ~ none, ^ Ctrl, $ Shift, @ Ctrl+Shift.
struct RxvtEnding {
  char letter;
  int modifier;
};

constexpr std::array kRxvtEndings{
    RxvtEnding{'~', 1},
    RxvtEnding{'^', 5},
    RxvtEnding{'$', 2},
    RxvtEnding{'@', 6},
};

// The result points into the constant table and stays valid; null means the byte ends no numbered
// key.
const RxvtEnding* RxvtEndingOf(char32_t ch) {
  for (const RxvtEnding& ending : kRxvtEndings) {
    if (static_cast<char32_t>(ending.letter) == ch) {
      return &ending;
    }
  }
  return nullptr;
}

// Empty text does not count as digits, so a $ directly after ESC [ is kept as an intermediate byte
// and does not end the sequence.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Splits "1;5" into numbers; an empty field counts as absent (0).
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers;
  std::size_t start = 0;
  // Using <= gives a trailing separator its last field: "5;" yields 5 and 0. Empty text yields a
  // single 0, so the result has at least one element, which FinishSs3 relies on.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(";:", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    int value = 0;
    // On an empty field, or a number too large for int, from_chars leaves value untouched, so it
    // stays 0.
    std::from_chars(text.data() + start, text.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

bool IsCsiFinal(char32_t ch) {
  return ch >= 0x40 && ch <= 0x7e;
}
// Takes parameter bytes (digits and : ; < = > ?) and intermediate bytes (space to /) alike. A
// character in neither this range nor the final one breaks the sequence off.
bool IsCsiInner(char32_t ch) {
  return ch >= 0x20 && ch <= 0x3f;
}

MouseButton ButtonOf(int code) {
  // The low two bits name the button and 3 means none. The higher bits carry modifiers, motion and
  // wheel, which MouseFromReport reads itself.
  switch (code & 3) {
    case 0:
      return MouseButton::Left;
    case 1:
      return MouseButton::Middle;
    case 2:
      return MouseButton::Right;
    default:
      return MouseButton::None;
  }
}

// Builds a mouse event from the button code of an xterm report; empty for
// reports that are no event of ours (motion without a button, side wheels).
std::optional<MouseEvent> MouseFromReport(int code, int x, int y, bool released,
                                          std::int64_t now_ms) {
  // Reports count cells from 1 and events from 0, so a coordinate below 1 has no cell. Codes with
  // bit 128 belong to extra buttons that MouseButton does not distinguish here.
  if (x < 1 || y < 1 || (code & 128) != 0) {
    return std::nullopt;
  }
  MouseEvent mouse;
  mouse.row = y - 1;
  mouse.col = x - 1;
  mouse.shift = (code & 4) != 0;
  mouse.alt = (code & 8) != 0;
  mouse.ctrl = (code & 16) != 0;
  mouse.time_ms = now_ms;
  // Bit 64 turns the low bits into wheel directions: 64 is up, 65 down, 68 is up with Shift, while
  // 66 and 67 are the side wheels. A release is dropped so that one notch does not count twice.
  if ((code & 64) != 0) {
    if (released) {
      return std::nullopt;
    }
    if ((code & 3) == 0) {
      mouse.action = MouseAction::WheelUp;
    } else if ((code & 3) == 1) {
      mouse.action = MouseAction::WheelDown;
    } else {
      return std::nullopt;
    }
    mouse.button = MouseButton::None;
    return mouse;
  }
  mouse.button = ButtonOf(code);
  // Bit 32 marks motion: 32 is a drag with the left button, 35 is movement with none held.
  if ((code & 32) != 0) {
    if (mouse.button == MouseButton::None) {
      return std::nullopt;
    }
    mouse.action = MouseAction::Drag;
    return mouse;
  }
  // SGR reports flag a release and keep its button; X10 reports send button code 3 instead, which
  // arrives here as None. Either one makes a Release.
  mouse.action =
      released || mouse.button == MouseButton::None ? MouseAction::Release : MouseAction::Press;
  return mouse;
}

struct NamedKey {
  std::string_view name;
  Key key;
  // Shift that the name itself implies. KeyFromName reads it for kCursesNames and ignores it for
  // kExtendedBases, where the rest of the name decides.
  bool shift;
};

// KEY_A1, KEY_A3, KEY_C1 and KEY_C3 are the corners of the keypad, which carry Home, PgUp, End and
// PgDn.
constexpr std::array kCursesNames{
    NamedKey{"KEY_UP", Key::Up, false},
    NamedKey{"KEY_DOWN", Key::Down, false},
    NamedKey{"KEY_LEFT", Key::Left, false},
    NamedKey{"KEY_RIGHT", Key::Right, false},
    NamedKey{"KEY_HOME", Key::Home, false},
    NamedKey{"KEY_END", Key::End, false},
    NamedKey{"KEY_PPAGE", Key::PageUp, false},
    NamedKey{"KEY_NPAGE", Key::PageDown, false},
    NamedKey{"KEY_IC", Key::Insert, false},
    NamedKey{"KEY_DC", Key::Delete, false},
    NamedKey{"KEY_BACKSPACE", Key::Backspace, false},
    NamedKey{"KEY_BTAB", Key::BackTab, false},
    NamedKey{"KEY_ENTER", Key::Enter, false},
    NamedKey{"KEY_SR", Key::Up, true},
    NamedKey{"KEY_SF", Key::Down, true},
    NamedKey{"KEY_SLEFT", Key::Left, true},
    NamedKey{"KEY_SRIGHT", Key::Right, true},
    NamedKey{"KEY_SHOME", Key::Home, true},
    NamedKey{"KEY_SEND", Key::End, true},
    NamedKey{"KEY_SIC", Key::Insert, true},
    NamedKey{"KEY_SDC", Key::Delete, true},
    NamedKey{"KEY_SPREVIOUS", Key::PageUp, true},
    NamedKey{"KEY_SNEXT", Key::PageDown, true},
    NamedKey{"KEY_A1", Key::Home, false},
    NamedKey{"KEY_A3", Key::PageUp, false},
    NamedKey{"KEY_C1", Key::End, false},
    NamedKey{"KEY_C3", Key::PageDown, false},
};

// The extended names of modified keys: a base, then the xterm modifier digit
// ("kUP5" is Ctrl+Up); without a digit the key is shifted.
constexpr std::array kExtendedBases{
    NamedKey{"kUP", Key::Up, false},      NamedKey{"kDN", Key::Down, false},
    NamedKey{"kLFT", Key::Left, false},   NamedKey{"kRIT", Key::Right, false},
    NamedKey{"kHOM", Key::Home, false},   NamedKey{"kEND", Key::End, false},
    NamedKey{"kPRV", Key::PageUp, false}, NamedKey{"kNXT", Key::PageDown, false},
    NamedKey{"kIC", Key::Insert, false},  NamedKey{"kDC", Key::Delete, false},
};

}  // namespace

// Tries the fixed names, then KEY_F(n), then the extended bases. The returned key has no time set;
// FeedKey stamps it.
std::optional<KeyEvent> KeyFromName(std::string_view name) {
  for (const NamedKey& named : kCursesNames) {
    if (named.name == name) {
      return MakeKey(named.key, named.shift);
    }
  }
  constexpr std::string_view kFunctionPrefix = "KEY_F(";
  // The prefix ends in "(" and the name must end in ")", so the name is at least one longer than
  // the prefix and the length below cannot wrap around.
  if (name.starts_with(kFunctionPrefix) && name.ends_with(")")) {
    const std::string_view digits =
        name.substr(kFunctionPrefix.size(), name.size() - kFunctionPrefix.size() - 1);
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text between the parentheses has to be a number, so "KEY_F()" and "KEY_F(4x)" are
    // refused.
    if (error != std::errc{} || end != digits.data() + digits.size() || number < 1) {
      return std::nullopt;
    }
    // xterm numbers F13..F24 as Shift+F1..F12, then Ctrl, Ctrl+Shift, Alt,
    // Alt+Shift in blocks of twelve.
    const int block = (number - 1) / 12;
    // For 28, the block is 27 / 12 = 2, the Ctrl row, and the key is 27 % 12 + 1 = 4, so the
    // result is Ctrl+F4.
    const std::optional<Key> key = FunctionKey((number - 1) % 12 + 1);
    // The limit of 63 keeps block at 5 or less. Block 5 returns on its own below, which leaves 0
    // to 4 as indexes into kBlocks.
    if (!key || number > 63) {
      return std::nullopt;
    }
    constexpr std::array<std::array<bool, 3>, 5> kBlocks{{
        {false, false, false},  // shift, ctrl, alt
        {true, false, false},
        {false, true, false},
        {true, true, false},
        {false, false, true},
    }};
    if (block == 5) {
      return MakeKey(*key, true, false, true);  // F61..F63
    }
    return MakeKey(*key, kBlocks[block][0], kBlocks[block][1], kBlocks[block][2]);
  }
  // No base is a prefix of another, so the order of the rows does not affect the match.
  for (const NamedKey& base : kExtendedBases) {
    if (!name.starts_with(base.name)) {
      continue;
    }
    const std::string_view rest = name.substr(base.name.size());
    if (rest.empty()) {
      return MakeKey(base.key, true);
    }
    // "kUP5" leaves "5", and 5 - 1 = 4 is Ctrl. Any other remainder falls through to the empty
    // result.
    if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '8') {
      KeyEvent key = MakeKey(base.key);
      ApplyXtermModifier(rest[0] - '0', key);
      return key;
    }
  }
  return std::nullopt;
}

// Walks the decoder's tables, so a row added there for a new key is listed here as well, subject
// to its two flags.
std::vector<KeySequence> ModifiedKeySequences() {
  auto modified = [](Key base, int modifier) {
    KeyEvent key = MakeKey(base);
    ApplyXtermModifier(modifier, key);
    return key;
  };
  std::vector<KeySequence> sequences;
  // 2 is Shift alone and 8 is Shift, Alt and Ctrl together; 1 would be the unmodified key.
  for (int modifier = 2; modifier <= 8; ++modifier) {
    const std::string digit = std::to_string(modifier);
    for (const FinalKey& final_key : kFinalKeys) {
      const KeyEvent key = modified(final_key.key, modifier);
      sequences.push_back({"\x1b[1;" + digit + final_key.letter, key});  // xterm
      sequences.push_back({"\x1bO" + digit + final_key.letter, key});    // konsole
    }
    for (const NumberedKey& numbered : kNumberedKeys) {
      if (numbered.xterm_modified) {
        sequences.push_back({"\x1b[" + std::to_string(numbered.number) + ";" + digit + "~",
                             modified(numbered.key, modifier)});
      }
    }
  }
  for (const NumberedKey& numbered : kNumberedKeys) {
    for (const RxvtEnding& ending : kRxvtEndings) {
      // The ending ~ has modifier 1, which is the plain key and so not a modified sequence.
      if (numbered.rxvt_modified && ending.modifier > 1) {
        sequences.push_back({"\x1b[" + std::to_string(numbered.number) + ending.letter,
                             modified(numbered.key, ending.modifier)});
      }
    }
  }
  for (const FinalKey& arrow : kRxvtArrows) {
    sequences.push_back({std::string("\x1b[") + arrow.letter, MakeKey(arrow.key, true)});
    sequences.push_back({std::string("\x1bO") + arrow.letter, MakeKey(arrow.key, false, true)});
  }
  return sequences;
}

void InputDecoder::Emit(Event event) {
  events_.push_back(std::move(event));
}

// Hands events out oldest first. An empty result means that nothing is complete yet; a sequence
// may still be pending.
std::optional<Event> InputDecoder::Next() {
  if (events_.empty()) {
    return std::nullopt;
  }
  Event event = std::move(events_.front());
  events_.pop_front();
  return event;
}

// Turns one character into a key, or into nothing if it stands for none. It leaves state_ alone,
// so FinishSs3 and Flush can use it to type out the pieces of an abandoned sequence.
void InputDecoder::Ground(char32_t ch, bool alt, std::int64_t now_ms) {
  // The branches that set just ch depend on a new KeyEvent having Key::Char as its key.
  KeyEvent key;
  key.alt = alt;
  key.time_ms = now_ms;
  // Enter, Tab and Backspace are control codes themselves, so they are tested before the general
  // Ctrl range. Ctrl+M (0x0d) therefore arrives as Enter and Ctrl+I (0x09) as Tab.
  if (ch == U'\r' || ch == U'\n') {
    key.key = Key::Enter;
  } else if (ch == U'\t') {
    key.key = Key::Tab;
  } else if (ch == 0x7f || ch == 0x08) {
    key.key = Key::Backspace;
  } else if (ch == 0) {
    // Terminals send NUL for Ctrl+Space.
    key.ch = U' ';
    key.ctrl = true;
  } else if (ch < 0x20) {
    // Ctrl+A..Ctrl+Z and Ctrl+\ ] ^ _ arrive as the control codes.
    key.ch = ch <= 0x1a ? U'a' + (ch - 1) : ch + 0x40;
    // By now 0x03 has become 'a' + 2, the letter c, and 0x1c has become 0x5c, the backslash; the
    // flag records that Ctrl was held.
    key.ctrl = true;
  } else if (ch >= 0x80 && ch < 0xa0) {
    return;  // C1 controls are no keys
  } else if (ch > 0x10ffff || (ch >= 0xd800 && ch <= 0xdfff)) {
    return;  // a code that names no character (xterm's modifyOtherKeys passes any on)
  } else {
    key.ch = ch;
  }
  Emit(key);
}

void InputDecoder::FeedChar(char32_t ch, std::int64_t now_ms) {
  switch (state_) {
    case State::Ground:
      if (ch == kEsc) {
        state_ = State::Escape;
      } else {
        Ground(ch, false, now_ms);
      }
      return;
    // A second ESC leaves the state at Escape, so it can still open a sequence of its own: ESC ESC
    // [ A gives Escape and then Up.
    case State::Escape:
      if (ch == U'[') {
        state_ = State::Csi;
        // Cleared on entry, because a sequence that broke off leaves its bytes behind.
        csi_.clear();
        csi_overlong_ = false;
      } else if (ch == U'O') {
        state_ = State::Ss3;
        ss3_modifier_.clear();
      } else if (ch == kEsc) {
        // Two Escapes in a row: the first is a key of its own.
        Emit(KeyEvent{.key = Key::Escape, .time_ms = now_ms});
      } else {
        // ESC followed by a character that opens no sequence is that character with Alt.
        state_ = State::Ground;
        Ground(ch, true, now_ms);
      }
      return;
    case State::Ss3:
      // Two digits are enough for xterm's modifiers up to 16. A third goes to FinishSs3 as the
      // final byte, matches no key, and everything is typed out.
      if (ch >= U'0' && ch <= U'9' && ss3_modifier_.size() < 2) {
        ss3_modifier_.push_back(static_cast<char>(ch));  // konsole's ESC O 5 S, Ctrl+F4
        return;
      }
      FinishSs3(ch, now_ms);
      return;
    case State::Csi:
      // rxvt's Shift+key ends in $, elsewhere an intermediate byte: after a
      // number alone it ends the sequence.
      if (IsCsiFinal(ch) || (ch == U'$' && AllDigits(csi_))) {
        // Has to come before FinishCsi, which moves on to X10Mouse for ESC [ M; the reverse order
        // would undo that and type the three bytes of the report as text.
        state_ = State::Ground;
        if (!csi_overlong_) {
          FinishCsi(ch, now_ms);
        }
      } else if (IsCsiInner(ch)) {
        if (csi_.size() < kMaxCsiLength) {
          csi_.push_back(static_cast<char>(ch));
        } else {
          csi_overlong_ = true;  // no sequence of ours is this long: swallow it
        }
      } else {
        // A broken sequence is dropped rather than typed into a text box.
        state_ = State::Ground;
        if (ch == kEsc) {
          // The ESC that breaks a sequence starts the next one, so the key after a cut-off
          // sequence is not lost.
          state_ = State::Escape;
        }
      }
      return;
    case State::X10Mouse:
      // Stored whatever its value, even ESC, since these are numbers and not text.
      x10_bytes_.push_back(static_cast<int>(ch));
      if (x10_bytes_.size() == 3) {
        state_ = State::Ground;
        FinishX10Mouse(now_ms);
      }
      return;
  }
}

// Sorts by the first parameter byte, then by the final byte. Whatever it does not recognise
// returns without an event, so a terminal's replies do not show up as typed text.
void InputDecoder::FinishCsi(char32_t final_byte, std::int64_t now_ms) {
  if (!csi_.empty() && csi_[0] == '<') {
    if (final_byte != U'M' && final_byte != U'm') {
      return;
    }
    // "<0;11;5" with final M is a left press in column 11 of row 5, which the event gives as row
    // 4, col 10.
    const std::vector<int> numbers = Parameters(std::string_view(csi_).substr(1));
    if (numbers.size() != 3) {
      return;
    }
    if (auto mouse =
            MouseFromReport(numbers[0], numbers[1], numbers[2], final_byte == U'm', now_ms)) {
      Emit(*mouse);
    }
    return;
  }
  // Lets through sequences that start with a digit, a colon or a semicolon.
  if (!csi_.empty() && (csi_[0] < '0' || csi_[0] > ';')) {
    return;  // private replies (ESC [ ? ..., ESC [ > ...) are no input of ours
  }
  // Without parameters this is the older X10 report, whose three bytes follow the final byte;
  // FinishX10Mouse makes the event. With parameters, M falls through and gives nothing.
  if (final_byte == U'M' && csi_.empty()) {
    state_ = State::X10Mouse;
    x10_bytes_.clear();
    return;
  }
  const std::vector<int> numbers = Parameters(csi_);
  KeyEvent key;
  key.time_ms = now_ms;
  // ESC [ 1 ; 5 A has its modifier in the second field. ESC [ A has one field, so 0 is used and no
  // flag is set.
  int modifier = numbers.size() >= 2 ? numbers[1] : 0;
  if (const std::optional<Key> named = KeyOfFinal(kFinalKeys, final_byte)) {
    key.key = *named;
  } else if (const std::optional<Key> arrow = KeyOfFinal(kRxvtArrows, final_byte);
             arrow && csi_.empty()) {
    key.key = *arrow;
    key.shift = true;
  } else if (final_byte == U'Z') {
    // Shift stays unset here, because BackTab already stands for Shift+Tab.
    key.key = Key::BackTab;
  } else if (final_byte == U'~' && numbers.size() >= 3 && numbers[0] == 27 && numbers[2] > 0) {
    // xterm's "modifyOtherKeys" form: ESC [ 27 ; modifier ; code ~
    Ground(static_cast<char32_t>(numbers[2]), false, now_ms);
    if (!events_.empty()) {
      if (auto* typed = std::get_if<KeyEvent>(&events_.back())) {
        ApplyXtermModifier(modifier, *typed);
      }
    }
    return;
  } else if (const RxvtEnding* ending = RxvtEndingOf(final_byte)) {
    const std::optional<Key> numbered = KeyOfNumber(numbers.empty() ? 0 : numbers[0]);
    if (!numbered || (final_byte != U'~' && numbers.size() > 1)) {
      return;  // bracketed paste marks and the like
    }
    key.key = *numbered;
    // The rxvt endings replace the modifier: ESC [ 14 ^ takes 5 from the table and becomes
    // Ctrl+F4. With ~ the second parameter stands, as in ESC [ 15 ; 5 ~ for Ctrl+F5.
    if (final_byte != U'~') {
      modifier = ending->modifier;
    }
  } else {
    return;  // focus reports, cursor reports: nothing for us
  }
  ApplyXtermModifier(modifier, key);
  Emit(key);
}

void InputDecoder::FinishSs3(char32_t final_byte, std::int64_t now_ms) {
  // Must precede the FeedChar call below, which would otherwise find the state still at Ss3 and
  // come straight back here without end.
  state_ = State::Ground;
  KeyEvent key;
  key.time_ms = now_ms;
  if (const std::optional<Key> named = KeyOfFinal(kFinalKeys, final_byte)) {
    key.key = *named;
  } else if (const std::optional<Key> arrow = KeyOfFinal(kRxvtArrows, final_byte);
             arrow && ss3_modifier_.empty()) {
    key.key = *arrow;
    key.ctrl = true;
  } else if (final_byte == U'M' && ss3_modifier_.empty()) {
    // The keypad's Enter in application mode.
    key.key = Key::Enter;
  } else {
    // Not a key sequence after all: ESC O was Alt+O, and what came after it
    // is typed.
    Ground(U'O', true, now_ms);
    for (const char digit : ss3_modifier_) {
      Ground(static_cast<char32_t>(digit), false, now_ms);
    }
    // Goes through FeedChar and not Ground, because this may be an ESC that begins another
    // sequence.
    FeedChar(final_byte, now_ms);
    return;
  }
  if (!ss3_modifier_.empty()) {
    // For ESC O 5 S this is 5, which makes F4 into Ctrl+F4.
    ApplyXtermModifier(Parameters(ss3_modifier_)[0], key);
  }
  Emit(key);
}

// Each byte is sent with 32 added: 32, 43 and 37 give code 0, x 11 and y 5, a left press at row 4,
// col 10. The released flag is passed as false since this form marks a release through button code
// 3.
void InputDecoder::FinishX10Mouse(std::int64_t now_ms) {
  const int code = x10_bytes_[0] - 32;
  const int x = x10_bytes_[1] - 32;
  const int y = x10_bytes_[2] - 32;
  if (code < 0) {
    return;
  }
  if (auto mouse = MouseFromReport(code, x, y, false, now_ms)) {
    Emit(*mouse);
  }
}

// A waiting ESC becomes this key's Alt. Any other unfinished sequence is flushed first, so its
// events stay ahead of the key in the queue.
void InputDecoder::FeedKey(KeyEvent key, std::int64_t now_ms) {
  if (state_ == State::Escape) {
    key.alt = true;
  } else if (state_ != State::Ground) {
    Flush(now_ms);
  }
  state_ = State::Ground;
  key.time_ms = now_ms;
  Emit(key);
}

// A name that is no key changes nothing, so a pending sequence goes on waiting.
void InputDecoder::FeedKeyName(std::string_view name, std::int64_t now_ms) {
  if (std::optional<KeyEvent> key = KeyFromName(name)) {
    FeedKey(*key, now_ms);
  }
}

void InputDecoder::Flush(std::int64_t now_ms) {
  switch (state_) {
    case State::Ground:
      return;
    case State::Escape:
      Emit(KeyEvent{.key = Key::Escape, .time_ms = now_ms});
      break;
    case State::Ss3:
      // The same replay as in FinishSs3, but with no final byte to pass on.
      Ground(U'O', true, now_ms);
      for (const char digit : ss3_modifier_) {
        Ground(static_cast<char32_t>(digit), false, now_ms);
      }
      break;
    case State::Csi:
      // A bare ESC [ may have been typed as Alt+[. Once parameters have followed, it is a sequence
      // cut short and is dropped, so that its digits do not end up as text.
      if (csi_.empty()) {
        Ground(U'[', true, now_ms);
      }
      break;
    // Part of a mouse report says nothing usable, so it is discarded.
    case State::X10Mouse:
      break;
  }
  state_ = State::Ground;
}

std::vector<Event> DecodeAll(std::u32string_view input, std::int64_t now_ms) {
  InputDecoder decoder;
  for (char32_t ch : input) {
    decoder.FeedChar(ch, now_ms);
  }
  // Without this, input that ends in a lone ESC would lose its Escape key.
  decoder.Flush(now_ms);
  std::vector<Event> events;
  while (std::optional<Event> event = decoder.Next()) {
    events.push_back(std::move(*event));
  }
  return events;
}

}  // namespace toolkit::terminal
