// Turns what the terminal sends into key and mouse events. The curses
// library decodes the function keys its terminal entry knows and hands them
// over by name; everything else arrives as characters: Alt+letter as ESC and
// the letter, the modified keys that an entry lacks (in xterm's, konsole's
// and rxvt's forms), and the SGR mouse reports, which are decoded here
// whatever the entry says. No terminal is
// touched in this unit, so it is tested with plain tables of input.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"

namespace toolkit::terminal {

// The key that a curses key name stands for: "KEY_UP", "KEY_F(28)" (Ctrl+F4
// in the xterm numbering), "kUP5" (Ctrl+Up), "KEY_SLEFT". Names are used, not
// key codes, because the codes of the extended keys differ between terminal
// entries. Empty for names that are no key of ours (KEY_MOUSE, KEY_RESIZE).
std::optional<KeyEvent> KeyFromName(std::string_view name);

// One escape sequence that a terminal sends for a modified key, with its key.
struct KeySequence {
  std::string bytes;
  KeyEvent key;
};

// The sequences of Shift, Alt and Ctrl (and their combinations) with
// F1..F12, the arrows, Home, End, Insert, Delete, PgUp and PgDn, in the forms
// terminals send them: xterm's ESC [ 1 ; 5 S and ESC [ 15 ; 5 ~ (Ctrl+F4,
// Ctrl+F5), konsole's ESC O 5 S, rxvt's ESC [ 14 ^ (^ Ctrl, $ Shift,
// @ Ctrl+Shift) and ESC O b (Ctrl+Down). A terminal entry that lacks some of
// them gets them defined, so that they come back whole.
std::vector<KeySequence> ModifiedKeySequences();

class InputDecoder {
 public:
  // A character as the curses library read it (already decoded from UTF-8).
  void FeedChar(char32_t ch, std::int64_t now_ms);
  // A key the curses library decoded; ESC right before it makes it Alt+key.
  void FeedKey(KeyEvent key, std::int64_t now_ms);
  // A key the curses library decoded, by its key name.
  void FeedKeyName(std::string_view name, std::int64_t now_ms);

  // True while an escape sequence has begun and not ended; the caller waits
  // a short while for more input and calls Flush when none comes.
  bool Pending() const { return state_ != State::Ground; }
  // Ends a pending sequence: a lone ESC is the Escape key, ESC [ is Alt+[.
  void Flush(std::int64_t now_ms);

  std::optional<Event> Next();
  bool HasEvents() const { return !events_.empty(); }

 private:
  enum class State { Ground, Escape, Csi, Ss3, X10Mouse };

  void Ground(char32_t ch, bool alt, std::int64_t now_ms);
  void FinishCsi(char32_t final_byte, std::int64_t now_ms);
  void FinishSs3(char32_t final_byte, std::int64_t now_ms);
  void FinishX10Mouse(std::int64_t now_ms);
  void Emit(Event event);

  State state_ = State::Ground;
  std::string csi_;  // parameter and intermediate bytes after ESC [
  bool csi_overlong_ = false;
  std::string ss3_modifier_;  // the digits after ESC O
  std::vector<int> x10_bytes_;
  std::deque<Event> events_;
};

// Decodes a whole string of input as if it arrived at once and then went
// quiet: a convenience for tests and for logging.
std::vector<Event> DecodeAll(std::u32string_view input, std::int64_t now_ms = 0);

}  // namespace toolkit::terminal
