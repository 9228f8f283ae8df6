#include "toolkit/terminal/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ending_signals.h"
#include "platform/write_all.h"
#include "toolkit/terminal/colour_model.h"
#include "toolkit/terminal/terminal_restore.h"

// Last: curses defines function-like macros with common names.
#include <curses.h>

namespace toolkit {
namespace {

// How long the rest of an escape sequence may take to arrive: long enough
// for a terminal across a network, short enough that Esc feels instant.
constexpr int kEscapeDelayMs = 25;

// GNU screen (before 5.0) holds back an Esc typed while the program has the
// mouse on until the next byte comes, to see whether a mouse report begins:
// for ever, when no key follows. Under screen, every so long without input
// the program asks the terminal outside screen (through screen's
// device-control pass-through) for its status; the answer, ESC [ 0 n, is no
// key, but it is the byte that lets a held Esc through.
constexpr int kHeldEscapeNudgeMs = 100;
constexpr std::string_view kStatusQueryPastScreen = "\x1bP\x1b[5n\x1b\\";

// Key codes we give to the sequences a terminal entry lacks; far above the
// codes the curses library hands out.
constexpr int kFirstPrivateKeyCode = 0x4000;

// The modes the program switches on itself, whatever the entry says, and
// their undo, newest first:
// - Alt as an ESC prefix (1036, "meta sends escape"), where a terminal would
//   otherwise send Alt+F as F with the eighth bit set (xterm's and mlterm's
//   defaults), which arrives as the character U+00E6. The terminal's own
//   setting is saved first (1036 s) and put back at the end (1036 r); a
//   terminal that cannot put it back has it switched off, its default.
// - Mouse reporting: button events with drag motion (1002) in the SGR form
//   (1006), which has no 223-column limit.
constexpr std::string_view kOurModesOn =
    "\x1b[?1036s\x1b[?1036h"
    "\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kOurModesOff =
    "\x1b[?1006l\x1b[?1002l\x1b[?1000l"
    "\x1b[?1036l\x1b[?1036r";

bool g_in_use = false;

void WriteToTerminal(std::string_view bytes) {
  platform::WriteAll(STDOUT_FILENO, bytes);
}

// A capability string as the terminal receives it, padding marks removed.
std::string Capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
    return {};
  }
  std::string bytes;
  for (std::string_view rest = value; !rest.empty();) {
    if (rest.starts_with("$<")) {
      const std::size_t end = rest.find('>');
      if (end != std::string_view::npos) {
        rest.remove_prefix(end + 1);
        continue;
      }
    }
    bytes.push_back(rest.front());
    rest.remove_prefix(1);
  }
  return bytes;
}

// The entry's RGB capability, in whichever of its three forms it has.
terminal::RgbCapability RgbOfTheEntry() {
  char name[] = "RGB";
  terminal::RgbCapability rgb;
  if (tigetflag(name) > 0) {
    rgb.form = terminal::RgbCapability::Form::Flag;
  } else if (const int bits = tigetnum(name); bits >= 0) {
    rgb.form = terminal::RgbCapability::Form::Number;
    rgb.number = bits;
  } else if (const char* text = tigetstr(name);
             text != nullptr && text != reinterpret_cast<const char*>(-1)) {
    rgb.form = terminal::RgbCapability::Form::Text;
    rgb.text = text;
  }
  return rgb;
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The character a cell sends, and the cells the terminal gives it.
struct Printed {
  wchar_t character;
  int width;
};

Printed Printable(char32_t glyph) {
  const auto wide = static_cast<wchar_t>(glyph);
  const bool control = glyph < 0x20 || (glyph >= 0x7f && glyph < 0xa0);
  const int width = control ? -1 : wcwidth(wide);
  if (width < 1) {
    return Printed{wcwidth(L'\uFFFD') == 1 ? L'\uFFFD' : L'?', 1};
  }
  return Printed{wide, width};
}

// A value from the environment, fit to be printed: every byte outside
// printable ASCII as \xHH, so that an escape sequence in it never reaches
// the terminal.
std::string Escaped(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

// True when `count` more files could be opened. The curses library does not
// say why it could not start, and a shortage of descriptors looks to it like
// a description that is not there.
bool HaveSpareDescriptors(int count) {
  int taken[8];
  int opened = 0;
  while (opened < count && opened < 8) {
    taken[opened] = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (taken[opened] < 0) {
      break;
    }
    ++opened;
  }
  for (int index = 0; index < opened; ++index) {
    close(taken[index]);
  }
  return opened == count;
}

// True when the terminal on standard input is gone, from what poll() said of
// it: hung up (its window closed, its line dropped) or broken, or ready to be
// read with nothing to read, which is an end of input. Either way every read
// gives 0 bytes for ever, and whatever is drawn reaches no one.
bool TerminalGone(short revents) {
  if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    return true;
  }
  if ((revents & POLLIN) == 0) {
    return false;
  }
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0;
}

// The end when the terminal is gone, the same as by the hang-up signal that
// the system sends when it can (it cannot to a program in a session of its
// own): the handlers give back what is left of the terminal and remove a
// pending temporary file, and SIGHUP's default action ends the program.
[[noreturn]] void EndAsHungUp() {
  raise(SIGHUP);
  // SIGHUP is ignored or blocked. Windows without a terminal have nothing
  // left to do: the same steps, and the status a shell gives an end by SIGHUP.
  terminal::RestoreTerminalNow();
  platform::RemovePendingTemporariesNow();
  _exit(128 + SIGHUP);
}

// Ends the program when the terminal is gone; returns at once otherwise.
void EndIfTheTerminalIsGone() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) > 0 && TerminalGone(input.revents)) {
    EndAsHungUp();
  }
}

}  // namespace

struct TerminalBackend::Curses {
  SCREEN* screen = nullptr;
  std::vector<cchar_t> run;  // the cells of one DrawCells call, reused
};

TerminalBackend::TerminalBackend() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw NotATerminalError("the windows need a terminal on standard input and output");
  }
  if (g_in_use) {
    throw std::logic_error("only one terminal backend at a time");
  }
  ChooseUnicodeLocale();
  OpenWakePipe();
  // Our handlers go in before curses starts, so that curses installs none
  // of its own for these signals.
  terminal::SaveTerminalSettings(STDIN_FILENO);
  terminal::InstallTerminalGuards(wake_pipe_[1]);
  StartCurses();
  g_in_use = true;
  SetTerminalModes();
  ChooseColours();
  ShowFirstFrame();
  // The keys are learnt when the first event is waited for (LearnKeysOnce):
  // the first picture goes out without waiting for them, and no key is read
  // before they are known.
}

void TerminalBackend::ChooseUnicodeLocale() {
  // The toolkit draws Unicode; a terminal that is not UTF-8 is rare enough
  // today that C.UTF-8 is the better guess than ASCII.
  std::setlocale(LC_CTYPE, "");
  if (!LocaleIsUtf8()) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

void TerminalBackend::OpenWakePipe() {
  if (pipe(wake_pipe_) != 0) {
    throw std::runtime_error(std::string("cannot create the wake-up pipe: ") +
                             std::strerror(errno));
  }
  for (int fd : wake_pipe_) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void TerminalBackend::UndoTheStart() {
  terminal::ReleaseStops();
  terminal::RestoreTerminalNow();
  terminal::StopWaking();
  close(wake_pipe_[0]);
  close(wake_pipe_[1]);
}

void TerminalBackend::StartCurses() {
  const char* term_variable = std::getenv("TERM");
  const std::string term = term_variable != nullptr ? term_variable : "";
  auto give_up = [this, &term](const std::string& why) {
    UndoTheStart();
    // The type is shown escaped: a value holding control sequences must not
    // act on the terminal that shows the message.
    throw NotATerminalError("the terminal type \"" + Escaped(term) + "\" " + why);
  };
  // Stops are ours before curses starts, so that it installs no handler of
  // its own and never ignores a stop while it repaints.
  terminal::CatchStops();
  curses_ = std::make_unique<Curses>();
  errno = 0;
  curses_->screen = newterm(nullptr, stdout, stdin);
  if (curses_->screen == nullptr) {
    const int error = errno;
    // Without a file descriptor or memory to spare the terminal's description
    // cannot be read; that is the cause, not an unknown type.
    if (error == EMFILE || error == ENFILE || error == ENOMEM || !HaveSpareDescriptors(4)) {
      UndoTheStart();
      throw std::runtime_error(std::string("cannot read the terminal's description: ") +
                               std::strerror(error == ENOMEM || error == ENFILE ? error : EMFILE));
    }
    give_up("is unknown");
  }
  set_term(curses_->screen);
  // Windows need the cursor placed at any cell; a type that can only go on
  // writing (dumb, a printing terminal) would show a garbled line.
  if (Capability("cup").empty()) {
    // Nothing has been sent yet; the saved settings go back as the start is undone.
    delscreen(curses_->screen);
    curses_.reset();
    give_up("cannot place the cursor");
  }
}

void TerminalBackend::SetTerminalModes() {
  alternate_screen_ = !Capability("smcup").empty();
  terminal::RecordUndo(Capability("rmcup"));
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  terminal::RecordUndo(Capability("rmkx"));
  set_escdelay(kEscapeDelayMs);
  // Each update goes out whole, without a look for typed keys between its
  // lines: the loop paints only once the keys waiting are handled, and the
  // look costs a system call per line.
  typeahead(-1);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  curs_set(0);
  terminal::RecordUndo(Capability("cnorm"));
  terminal::RecordUndo(Capability("sgr0"));
  // Until it has once come back from endwin(), curses takes itself to be
  // used by a program that moves the cursor on its own, and sends what it
  // holds at every jump of the cursor: four writes for a Tab, forty for a
  // whole screen. Out and back before anything is drawn, each update goes
  // out in one write; the terminal sees the alternate screen entered, left
  // and entered again, and cleared. Before the colours start, so that the
  // way back leaves the terminal's palette alone (with colours on it would
  // reset it).
  endwin();
  doupdate();
}

void TerminalBackend::LearnKeysOnce() {
  if (keys_learnt_)
    return;
  keys_learnt_ = true;
  LearnKeys();
}

void TerminalBackend::LearnKeys() {
  // GNU screen names its session in every program it runs.
  const char* screen_session = std::getenv("STY");
  under_gnu_screen_ = screen_session != nullptr && screen_session[0] != '\0';

  // The mouse is ours, not the entry's: its kmous would make curses swallow
  // the start of our SGR reports.
  if (const std::string kmous = Capability("kmous"); !kmous.empty()) {
    define_key(kmous.c_str(), 0);
  }
  // Where the entry's own sequence of a high function key says what it is
  // (tmux-256color's kf28 is ESC [ 1 ; 5 S, konsole-256color's ESC O 5 S,
  // both Ctrl+F4), that wins over the xterm numbering of KEY_F(n).
  for (int number = 13; number <= 63; ++number) {
    const std::string sequence = Capability(("kf" + std::to_string(number)).c_str());
    std::u32string input;
    for (const char byte : sequence) {
      input.push_back(static_cast<unsigned char>(byte));
    }
    const std::vector<Event> meaning = terminal::DecodeAll(input);
    if (meaning.size() == 1 && std::holds_alternative<KeyEvent>(meaning[0])) {
      private_keys_.emplace_back(KEY_F(number), std::get<KeyEvent>(meaning[0]));
    }
  }
  int next_code = kFirstPrivateKeyCode;
  for (const terminal::KeySequence& sequence : terminal::ModifiedKeySequences()) {
    if (key_defined(sequence.bytes.c_str()) == 0) {
      define_key(sequence.bytes.c_str(), next_code);
      private_keys_.emplace_back(next_code, sequence.key);
      ++next_code;
    }
  }
  std::ranges::sort(private_keys_, {}, &std::pair<int, KeyEvent>::first);
}

const KeyEvent* TerminalBackend::PrivateKey(int code) const {
  const auto found =
      std::ranges::lower_bound(private_keys_, code, {}, &std::pair<int, KeyEvent>::first);
  return found != private_keys_.end() && found->first == code ? &found->second : nullptr;
}

void TerminalBackend::ChooseColours() {
  // NO_COLOR set to anything but the empty string asks for no colours; the
  // windows then mark their states as on a monochrome terminal.
  const char* no_colour = std::getenv("NO_COLOR");
  const bool colours_refused = no_colour != nullptr && no_colour[0] != '\0';
  if (!colours_refused && has_colors() && start_color() == OK) {
    colours_ = true;
    colour_model_ = terminal::ChooseColourModel(COLORS, RgbOfTheEntry());
  }
  // Greyed items are dim where the terminal can dim, else bold: set apart
  // from the live ones either way.
  dim_attribute_ = (term_attrs() & A_DIM) != 0 ? A_DIM : A_BOLD;
}

void TerminalBackend::ShowFirstFrame() {
  wnoutrefresh(stdscr);
  doupdate();
  WriteToTerminal(kOurModesOn);
  terminal::RecordUndo(kOurModesOff);
}

TerminalBackend::~TerminalBackend() {
  // Curses undoes its own modes (and puts the cursor below the picture on a
  // terminal without an alternate screen); the mouse and Alt are ours.
  WriteToTerminal(kOurModesOff);
  curs_set(1);
  endwin();
  // Without an alternate screen the last picture would stay where the
  // shell, or a failure's report, goes on writing; take it off as the
  // alternate screen's end does elsewhere.
  if (!alternate_screen_) {
    WriteToTerminal(Capability("sgr0") + Capability("clear"));
  }
  terminal::ForgetUndoSteps();
  terminal::RestoreTerminalNow();  // the settings saved before curses started
  terminal::ReleaseStops();
  delscreen(curses_->screen);
  terminal::StopWaking();
  close(wake_pipe_[0]);
  close(wake_pipe_[1]);
  g_in_use = false;
}

Size TerminalBackend::ScreenSize() const {
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  return Size{rows, cols};
}

bool TerminalBackend::HasColours() const {
  return colours_;
}

std::int64_t TerminalBackend::NowMs() const {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

short TerminalBackend::PairFor(Colour fg, Colour bg) {
  short& pair = pairs_[fg & 15][bg & 15];
  if (pair != 0 || next_pair_ >= COLOR_PAIRS || next_pair_ < 0) {
    return pair;  // pair 0 (the terminal's default) once the pairs run out
  }
  // Palette numbers, or RGB values where the entry takes those.
  const terminal::CellColours sent = terminal::ColoursOf(colour_model_, fg, bg);
  if (init_extended_pair(next_pair_, sent.fg, sent.bg) == OK) {
    pair = next_pair_++;
  }
  return pair;
}

void TerminalBackend::DrawRow(const CellBuffer& frame, int row) {
  DrawCells(frame, row, 0, frame.size().cols);
}

void TerminalBackend::DrawCells(const CellBuffer& frame, int row, int from, int to) {
  const int cols = std::min(frame.size().cols, ScreenSize().cols);
  to = std::min(to, cols);
  if (from >= to)
    return;
  // One curses call for the run: an element a glyph, so that a wide one
  // takes one element for its two cells.
  std::vector<cchar_t>& run = curses_->run;
  run.clear();
  // The attributes and pair of the cell before, kept while the look stays.
  const Cell* look = nullptr;
  attr_t attributes = A_NORMAL;
  short pair = 0;
  for (int col = from; col < to; ++col) {
    const Cell& cell = frame.at(row, col);
    if (look == nullptr || cell.fg != look->fg || cell.bg != look->bg ||
        cell.reverse != look->reverse || cell.underline != look->underline ||
        cell.dim != look->dim) {
      look = &cell;
      attributes = A_NORMAL;
      pair = 0;
      if (colours_) {
        pair = PairFor(cell.fg, cell.bg);
        if (terminal::ColoursOf(colour_model_, cell.fg, cell.bg).bold)
          attributes |= A_BOLD;
      }
      if (cell.reverse)
        attributes |= A_REVERSE;
      if (cell.underline)
        attributes |= A_UNDERLINE;
      if (cell.dim)
        attributes |= dim_attribute_;
    }
    // The spacing character, its marks, and the terminator setcchar wants.
    wchar_t text[kMaxMarks + 2] = {L' ', L'\0'};
    bool wide = false;
    if (cell.continuation) {
      // The half of a glyph that was not shown wide: a blank.
    } else if (cell.glyph >= 0x20 && cell.glyph < 0x7f && cell.marks[0] == 0) {
      text[0] = static_cast<wchar_t>(cell.glyph);  // ASCII: one cell, no marks
    } else {
      const Printed printed = Printable(cell.glyph);
      text[0] = printed.character;
      wide = printed.width == 2;
      if (wide && col + 1 >= cols) {
        text[0] = L' ';  // half a wide glyph cannot be shown
        wide = false;
      } else if (printed.character == static_cast<wchar_t>(cell.glyph)) {
        // Marks go with the glyph they were written after, never with a
        // replacement; curses sends them after it, in the same cell.
        int length = 1;
        for (const char32_t mark : cell.marks) {
          if (mark == 0)
            break;
          if (wcwidth(static_cast<wchar_t>(mark)) == 0)
            text[length++] = static_cast<wchar_t>(mark);
        }
        text[length] = L'\0';
      }
    }
    cchar_t& character = run.emplace_back();
    setcchar(&character, text, attributes, pair, nullptr);
    if (wide) {
      ++col;  // the glyph covers the next cell, which is its continuation
    }
  }
  mvwadd_wchnstr(stdscr, row, from, run.data(), static_cast<int>(run.size()));
}

void TerminalBackend::PlaceCursor() {
  if (cursor_) {
    wmove(stdscr, cursor_->row, cursor_->col);
  }
}

void TerminalBackend::SendToTerminal() {
  PlaceCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::Present(const CellBuffer& frame) {
  // A long event procedure (a conversion) paints without waiting for input:
  // a terminal gone meanwhile ends it here, before its file takes its place.
  EndIfTheTerminalIsGone();
  const Size screen = ScreenSize();
  const int rows = std::min(frame.size().rows, screen.rows);
  const bool comparable = last_frame_valid_ && last_frame_.size() == frame.size();
  for (int row = 0; row < rows; ++row) {
    bool changed = !comparable;
    for (int col = 0; !changed && col < frame.size().cols; ++col) {
      changed = !(frame.at(row, col) == last_frame_.at(row, col));
    }
    // Whole rows, so that wide glyphs and their halves stay consistent;
    // curses still sends only the cells that differ from the screen.
    if (changed) {
      DrawRow(frame, row);
    }
  }
  last_frame_ = frame;
  last_frame_valid_ = true;
  SendToTerminal();
}

void TerminalBackend::PresentChanges(const CellBuffer& frame, const std::vector<RowSpan>& changed) {
  if (!last_frame_valid_ || last_frame_.size() != frame.size() || frame.size() != ScreenSize()) {
    Present(frame);
    return;
  }
  EndIfTheTerminalIsGone();
  const int cols = frame.size().cols;
  for (const RowSpan& span : changed) {
    if (span.row < 0 || span.row >= frame.size().rows || span.cols <= 0)
      continue;
    // Widened to whole wide glyphs, those shown before and those to show,
    // so that no half of one is left on the terminal.
    auto part_of_wide = [&](int col) {
      return frame.at(span.row, col).continuation || last_frame_.at(span.row, col).continuation;
    };
    int from = std::clamp(span.col, 0, cols);
    int to = std::clamp(span.col + span.cols, from, cols);
    while (from > 0 && from < cols && part_of_wide(from))
      --from;
    while (to < cols && part_of_wide(to))
      ++to;
    DrawCells(frame, span.row, from, to);
    for (int col = from; col < to; ++col)
      last_frame_.at(span.row, col) = frame.at(span.row, col);
  }
  SendToTerminal();
}

bool TerminalBackend::KeepCursor(std::optional<CursorPlace> place) {
  if (place) {
    const Size screen = ScreenSize();
    if (!(place->row >= 0 && place->col >= 0 && place->row < screen.rows &&
          place->col < screen.cols)) {
      place.reset();
    }
  }
  if (place == cursor_) {
    return false;
  }
  // A terminal that cannot hide its cursor (vt100) shows it where it stands.
  curs_set(place && place->shown ? 1 : 0);
  cursor_ = place;
  return true;
}

void TerminalBackend::SetCursor(std::optional<CursorPlace> place) {
  if (KeepCursor(place)) {
    SendToTerminal();
  }
}

void TerminalBackend::PresentChangesAndCursor(const CellBuffer& frame,
                                              const std::vector<RowSpan>& changed,
                                              std::optional<CursorPlace> place) {
  // The update that sends the changes ends with the cursor in its new place.
  KeepCursor(place);
  PresentChanges(frame, changed);
}

void TerminalBackend::DrainWakePipe() {
  char drain[64];
  while (read(wake_pipe_[0], drain, sizeof drain) > 0) {
  }
}

void TerminalBackend::Suspend() {
  // Where SIGTSTP was ignored when the program started, whoever started it
  // wants no stops: the key does nothing, as the terminal's own would.
  if (!terminal::CatchingStops()) {
    return;
  }
  // The terminal is given back before anyone stops, so that the shell, once
  // it sees the job stopped, writes its prompt to a terminal in its own state.
  StopForTheShell(true);
}

void TerminalBackend::StopForTheShell(bool whole_group) {
  // When the shell has taken the terminal back already, the settings there
  // are its own, not ours to come back to.
  if (tcgetpgrp(STDIN_FILENO) == getpgrp()) {
    def_prog_mode();
  }
  // Giving the terminal back from the background must not stop us on
  // SIGTTOU before the stop that was asked for.
  sigset_t ttou_only;
  sigemptyset(&ttou_only);
  sigaddset(&ttou_only, SIGTTOU);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ttou_only, &before);
  WriteToTerminal(kOurModesOff);
  endwin();
  sigprocmask(SIG_SETMASK, &before, nullptr);

  terminal::StopUntilContinued(whole_group);

  // What the user set in the terminal meanwhile is what to give back later.
  def_shell_mode();
  terminal::SaveTerminalSettings(STDIN_FILENO);
  doupdate();  // curses puts its modes back and paints the whole picture
  // The mouse last, once the terminal is raw again.
  WriteToTerminal(kOurModesOn);
}

void TerminalBackend::HandleResize() {
  DrainWakePipe();
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  // What the terminal shows after a resize is anyone's guess: paint it all.
  clearok(curscr, TRUE);
  last_frame_valid_ = false;
  const Size screen = ScreenSize();
  if (cursor_ && (cursor_->row >= screen.rows || cursor_->col >= screen.cols)) {
    cursor_.reset();
    curs_set(0);
  }
}

void TerminalBackend::ReadPendingInput() {
  nodelay(stdscr, TRUE);
  for (;;) {
    wint_t input = 0;
    const int kind = wget_wch(stdscr, &input);
    if (kind == ERR) {
      break;
    }
    const std::int64_t now = NowMs();
    if (kind == KEY_CODE_YES) {
      const int code = static_cast<int>(input);
      if (const KeyEvent* known = PrivateKey(code)) {
        decoder_.FeedKey(*known, now);
      } else if (const char* name = keyname(code); name != nullptr) {
        decoder_.FeedKeyName(name, now);
      }
    } else {
      decoder_.FeedChar(static_cast<char32_t>(input), now);
    }
  }
}

bool TerminalBackend::WaitForInput(int timeout_ms) {
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
  const int ready = poll(watched, 2, timeout_ms);
  if (ready < 0) {
    return errno == EINTR;  // a signal: look at the flags again
  }
  if ((watched[1].revents & POLLIN) != 0) {
    DrainWakePipe();  // the flag it woke us for is what counts
  }
  // A terminal that is gone stays ready for poll() for ever: the end, or
  // the loop would spin.
  if (ready > 0 && TerminalGone(watched[0].revents)) {
    EndAsHungUp();
  }
  return ready > 0;
}

std::optional<Event> TerminalBackend::WaitEvent(int timeout_ms) {
  LearnKeysOnce();
  const std::int64_t deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  for (;;) {
    if (terminal::TakeStopRequest()) {
      DrainWakePipe();
      StopForTheShell(false);
      continue;
    }
    if (terminal::TakeResizeFlag()) {
      HandleResize();
      return ResizeEvent{ScreenSize()};
    }
    if (std::optional<Event> event = decoder_.Next()) {
      return event;
    }
    ReadPendingInput();
    if (decoder_.HasEvents()) {
      continue;
    }
    if (decoder_.Pending()) {
      if (!WaitForInput(kEscapeDelayMs)) {
        decoder_.Flush(NowMs());
      }
      continue;
    }
    int wait_ms = -1;
    if (deadline >= 0) {
      const std::int64_t left = deadline - NowMs();
      if (left <= 0) {
        return std::nullopt;
      }
      wait_ms = static_cast<int>(left);
    }
    if (under_gnu_screen_ && (wait_ms < 0 || wait_ms > kHeldEscapeNudgeMs)) {
      if (!WaitForInput(kHeldEscapeNudgeMs)) {
        WriteToTerminal(kStatusQueryPastScreen);
      }
      continue;
    }
    WaitForInput(wait_ms);
  }
}

}  // namespace toolkit
