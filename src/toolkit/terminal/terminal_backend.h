// The toolkit on a real terminal, through ncursesw: the toolkit's frames are
// copied into the curses screen, which sends only the cells that changed;
// keys come decoded by the curses library where its terminal entry knows
// them and by our InputDecoder otherwise; the mouse is reported in xterm's
// SGR form, and Alt asked to come as an ESC prefix rather than as the eighth
// bit, both switched on here whatever the entry says. The terminal is given
// back as it was on every way out (see terminal_restore.h). A terminal that
// goes away (hung up, or at the end of its input) ends the program as its
// hang-up signal does, whether or not that signal comes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/terminal/colour_model.h"
#include "toolkit/terminal/input_decoder.h"

namespace toolkit {

// Thrown when standard input or output is no terminal, or the terminal's
// type is unknown; the windowed mode says so in one line and ends.
class NotATerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on standard input and output. Throws
  // NotATerminalError when either is no terminal or TERM names no known
  // type, std::runtime_error when the terminal cannot be set up. One at a
  // time per process.
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  Size ScreenSize() const override;
  void Present(const CellBuffer& frame) override;
  // Draws the spans alone (widened to whole wide glyphs); curses sends what
  // differs from the terminal's screen.
  void PresentChanges(const CellBuffer& frame, const std::vector<RowSpan>& changed) override;
  void PresentChangesAndCursor(const CellBuffer& frame, const std::vector<RowSpan>& changed,
                               std::optional<CursorPlace> place) override;
  void SetCursor(std::optional<CursorPlace> place) override;
  std::optional<Event> WaitEvent(int timeout_ms) override;
  bool HasColours() const override;
  void Suspend() override;
  std::int64_t NowMs() const override;

 private:
  struct Curses;

  // The steps of taking the terminal over, in their order.
  static void ChooseUnicodeLocale();
  void OpenWakePipe();
  // Starts curses on the terminal; throws NotATerminalError for a type it
  // does not know or one that cannot place the cursor.
  void StartCurses();
  // What the start did before curses ran, undone: when it cannot go on.
  void UndoTheStart();
  void SetTerminalModes();
  void LearnKeys();
  void LearnKeysOnce();  // before the first key is read
  // What a key code of private_keys_ stands for; null for another code.
  const KeyEvent* PrivateKey(int code) const;
  void ChooseColours();
  void ShowFirstFrame();

  void ReadPendingInput();
  bool WaitForInput(int timeout_ms);
  // Gives the terminal back, stops as SIGTSTP asked (whole_group: with the
  // process group, as Ctrl+Z asks), and takes the terminal again once
  // continued.
  void StopForTheShell(bool whole_group);
  void HandleResize();
  void DrainWakePipe();
  short PairFor(Colour fg, Colour bg);
  void DrawRow(const CellBuffer& frame, int row);
  void DrawCells(const CellBuffer& frame, int row, int from, int to);  // [from, to)
  void PlaceCursor();
  // The place kept for the next update (none where it is off the screen);
  // true when it differs from the one kept before.
  bool KeepCursor(std::optional<CursorPlace> place);
  // Places the cursor and sends what curses holds.
  void SendToTerminal();

  std::unique_ptr<Curses> curses_;
  terminal::InputDecoder decoder_;
  // Key codes whose meaning we know from their sequence: those we defined
  // for sequences an entry lacks, and the entry's own high function keys.
  // Sorted by code.
  std::vector<std::pair<int, KeyEvent>> private_keys_;
  bool keys_learnt_ = false;
  CellBuffer last_frame_;
  bool last_frame_valid_ = false;
  std::optional<CursorPlace> cursor_;
  bool colours_ = false;
  bool alternate_screen_ = false;
  bool under_gnu_screen_ = false;  // an Esc may be held back there (see the nudge)
  unsigned dim_attribute_ = 0;     // the curses attribute of a greyed cell
  terminal::ColourModel colour_model_;
  short pairs_[16][16] = {};
  short next_pair_ = 1;
  int wake_pipe_[2] = {-1, -1};
};

}  // namespace toolkit
