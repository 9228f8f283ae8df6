// The progress of a long job as a bar on standard error, for the person at
// the terminal: drawn only on a terminal and only once the job has run
// longer than a moment (`delay`), so short jobs and scripts see nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace tool {

class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* stream,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(300));
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // Clears the bar, so that a message written after it (a failure that
  // ended the job) stands on a line of its own.
  ~ProgressBar();

  // Redraws the bar at `percent` (0 to 100), fitted to the terminal's width
  // as it is now: it never reaches the last column, so the terminal never
  // wraps it onto a second line that the next redraw could not reach.
  void Show(int percent);

  // Blanks the bar's line and leaves the cursor at its start.
  void Clear();

 private:
  int Columns() const;

  std::FILE* stream_;
  bool terminal_;
  std::chrono::milliseconds delay_;
  bool started_ = false;
  std::size_t drawn_ = 0;  // cells the bar takes on the screen now
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace tool
