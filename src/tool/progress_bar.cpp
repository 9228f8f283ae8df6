#include "tool/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace tool {
namespace {

constexpr int kLongestBar = 40;  // cells between the brackets
constexpr int kAssumedColumns = 80;

}  // namespace

ProgressBar::ProgressBar(std::FILE* stream, std::chrono::milliseconds delay)
    : stream_(stream), terminal_(::isatty(::fileno(stream)) == 1), delay_(delay) {}

ProgressBar::~ProgressBar() {
  Clear();
}

int ProgressBar::Columns() const {
  // Asked at every redraw: the terminal may have been resized since.
  struct winsize size {};
  if (::ioctl(::fileno(stream_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return kAssumedColumns;
}

void ProgressBar::Show(int percent) {
  if (!terminal_) {
    return;
  }
  if (!started_ && std::chrono::steady_clock::now() - start_ < delay_) {
    return;
  }
  started_ = true;
  percent = std::clamp(percent, 0, 100);
  const int room = Columns() - 1;  // the last column is never written
  char number[8];
  std::snprintf(number, sizeof number, "%3d%%", percent);
  std::string line;
  // "[###   ] 100%": the brackets and the blank take 3 cells, the number 4.
  const int bar = std::min(kLongestBar, room - 7);
  if (bar >= 2) {
    const int filled = percent * bar / 100;
    line = "[" + std::string(filled, '#') + std::string(bar - filled, ' ') + "] " + number;
  } else if (room >= 4) {
    line = number;
  }
  // Blanks over what a longer bar left, as far as the line reaches now.
  const std::size_t cover =
      std::max(line.size(), std::min(drawn_, static_cast<std::size_t>(std::max(room, 0))));
  if (cover == 0) {
    return;
  }
  std::string out = "\r" + line;
  out.append(cover - line.size(), ' ');
  std::fwrite(out.data(), 1, out.size(), stream_);
  std::fflush(stream_);
  drawn_ = line.size();
}

void ProgressBar::Clear() {
  if (drawn_ == 0) {
    return;
  }
  // Blanks rather than an erase sequence: every terminal understands them.
  const int room = Columns() - 1;
  const std::size_t cover = std::min(drawn_, static_cast<std::size_t>(std::max(room, 0)));
  const std::string out = "\r" + std::string(cover, ' ') + "\r";
  std::fwrite(out.data(), 1, out.size(), stream_);
  std::fflush(stream_);
  drawn_ = 0;
}

}  // namespace tool
