#include "tool/convert.h"

#include <unistd.h>

#include <chrono>

#include "quotes/converter.h"
#include "tool/collection.h"

namespace tool {
namespace {

// A bar on standard error, drawn only on a terminal and only once the job
// has run longer than a moment, so short jobs and scripts see nothing.
class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* stream)
      : stream_(stream), terminal_(::isatty(::fileno(stream)) == 1) {}

  void Show(int percent) {
    if (!terminal_) {
      return;
    }
    if (!drawn_ && std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(300)) {
      return;
    }
    drawn_ = true;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    std::fprintf(stream_, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), percent);
    std::fflush(stream_);
  }

  void Finish() {
    if (drawn_) {
      std::fputs("\r\033[K", stream_);
      std::fflush(stream_);
    }
  }

 private:
  std::FILE* stream_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

std::string ReplaceEnding(const std::string& name, const char* ending) {
  return name.substr(0, name.size() >= 3 ? name.size() - 3 : 0) + ending;
}

int RunConvert(const Context& context, const std::string& source,
               const std::optional<std::string>& target) {
  const Collection text = ResolveFile(context, source);
  const std::string binary =
      target ? NamedTarget(*target) : MadeTarget(ReplaceEnding(text.path, "BIN"));
  if (NamesSource(binary, text.path)) {
    throw ToolError(text.name, "File already open");
  }
  ProgressBar bar(context.err);
  quotes::ConvertProgress progress;
  progress.percent_shown = [&bar](int percent) { bar.Show(percent); };
  progress.finished = [&bar] { bar.Finish(); };
  NamingFailures(text.name,
                 [&] { quotes::ConvertToBinary(text.path, binary, progress, kToolReplacement); });
  return kExitOk;
}

}  // namespace tool
