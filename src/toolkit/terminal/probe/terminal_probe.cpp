// terminal_probe LOGFILE: the terminal backend alone, without the toolkit.
// Shows a small frame, names the last event on it and logs every event and
// the bytes each repaint wrote. "q" ends normally. With
// VELMORA_PROBE_CRASH=1 in the environment (tests only), "s" raises SIGSEGV,
// "a" aborts, "t" throws an exception nobody catches and "x" calls exit(3),
// so that each way out can be checked for a terminal given back sane.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "toolkit/terminal/counting_backend.h"
#include "toolkit/terminal/event_text.h"
#include "toolkit/terminal/terminal_backend.h"

namespace {

void Write(toolkit::CellBuffer& frame, int row, int col, std::u32string_view text,
           toolkit::Colour fg, toolkit::Colour bg) {
  for (char32_t ch : text) {
    if (!frame.Contains(row, col)) {
      return;
    }
    frame.at(row, col) = toolkit::Cell{ch, fg, bg};
    ++col;
  }
}

std::u32string Widen(const std::string& text) {
  return std::u32string(text.begin(), text.end());  // the descriptions are ASCII
}

toolkit::CellBuffer Compose(toolkit::Size size, const std::string& last_event) {
  toolkit::CellBuffer frame(size, toolkit::Cell{U' ', 0, 7});
  Write(frame, 0, 0, U" Velmora terminal probe: ", 15, 1);
  // Reverse video marks focus on a terminal without colours.
  Write(frame, 0, 25, U"q ends", 0, 7);
  for (int col = 25; col < 31 && frame.Contains(0, col); ++col) {
    frame.at(0, col).reverse = true;
  }
  Write(frame, 2, 1, U"last: " + Widen(last_event), 0, 7);
  for (int colour = 0; colour < 16; ++colour) {
    Write(frame, 4, 1 + colour * 3, U"   ", 0, static_cast<toolkit::Colour>(colour));
  }
  // A wide glyph takes two cells; the second is its continuation.
  Write(frame, 6, 1, U"Gr\u00fc\u00dfe \u2500\u2502 ", 0, 7);
  if (frame.Contains(6, 12)) {
    frame.at(6, 11) = toolkit::Cell{U'\u65e5', 0, 7};
    frame.at(6, 12) = toolkit::Cell{U' ', 0, 7, false, true};
  }
  // One row that goes out as one run: an accent drawn over its letter, a
  // change of colour in the middle, a wide glyph inside the coloured part,
  // and a wide glyph in the last column, where only a blank fits.
  Write(frame, 8, 1, U"Cafe red -- end", 0, 7);
  if (frame.Contains(8, 15)) {
    frame.at(8, 4).marks[0] = U'\u0301';
    for (int col = 6; col < 12; ++col) {
      frame.at(8, col).fg = 15;
      frame.at(8, col).bg = 4;
    }
    frame.at(8, 10) = toolkit::Cell{U'\u6708', 15, 4};
    frame.at(8, 11) = toolkit::Cell{U' ', 15, 4, false, true};
    frame.at(8, size.cols - 1) = toolkit::Cell{U'\u65e5', 0, 7};
  }
  // The last cell of the screen.
  if (size.rows > 9 && size.cols > 0)
    frame.at(size.rows - 1, size.cols - 1) = toolkit::Cell{U'Z', 15, 1};
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: terminal_probe LOGFILE\n");
    return 2;
  }
  std::FILE* log = std::fopen(argv[1], "w");
  if (log == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const char* crash_switch = std::getenv("VELMORA_PROBE_CRASH");
  const bool ways_out = crash_switch != nullptr && std::string_view(crash_switch) == "1";
  try {
    toolkit::CountingBackend terminal(std::make_unique<toolkit::TerminalBackend>());
    std::string last_event = "none";
    toolkit::Size size = terminal.ScreenSize();
    terminal.Present(Compose(size, last_event));
    std::fprintf(log, "ready %dx%d colours=%d pid=%ld\n", size.rows, size.cols,
                 terminal.HasColours() ? 1 : 0, static_cast<long>(getpid()));
    std::fflush(log);
    for (;;) {
      std::optional<toolkit::Event> event = terminal.WaitEvent(-1);
      if (!event) {
        continue;
      }
      last_event = toolkit::terminal::DescribeEvent(*event);
      std::fprintf(log, "event %s\n", last_event.c_str());
      std::fflush(log);
      if (const auto* resize = std::get_if<toolkit::ResizeEvent>(&*event)) {
        size = resize->size;
      }
      if (const auto* key = std::get_if<toolkit::KeyEvent>(&*event);
          key != nullptr && key->key == toolkit::Key::Char && !key->alt && !key->ctrl) {
        if (key->ch == U'q') {
          break;
        }
        if (ways_out && key->ch == U's') {
          std::raise(SIGSEGV);
        }
        if (ways_out && key->ch == U'a') {
          std::abort();
        }
        if (ways_out && key->ch == U't') {
          throw std::runtime_error("nobody catches this");
        }
        if (ways_out && key->ch == U'x') {
          std::exit(3);
        }
      }
      const std::uint64_t before = terminal.BytesWritten().value_or(0);
      const std::uint64_t writes_before = terminal.WritesMade().value_or(0);
      terminal.Present(Compose(size, last_event));
      std::fprintf(
          log, "present writes=%llu\n",
          static_cast<unsigned long long>(terminal.WritesMade().value_or(0) - writes_before));
      std::fprintf(log, "present bytes=%llu\n",
                   static_cast<unsigned long long>(terminal.BytesWritten().value_or(0) - before));
      std::fflush(log);
    }
  } catch (const toolkit::NotATerminalError& error) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.what());
    return 255;
  }
  std::fprintf(log, "end\n");
  std::fclose(log);
  return 0;
}
