// velmora-tool's command line over arbitrary arguments (the input split at
// NUL bytes), run in-process on a directory of small collections, an empty
// binary one and a title alone among them. Whatever the words, the tool must
// end with exit code 0, 1 or 2; a usage error says so on standard error, a
// failure there too (or, for check, what it found on standard output), in
// lines that start "velmora-tool: "; no control character
// reaches standard error, nor standard output unless --raw is asked for.
// Numbers, regular expressions (the bounds and the trial compile), names of
// collections, the filters and --count all come from the input.
//
// Left out, so that a run reads only the scratch directory and never runs
// for ever: words holding "--dir" or '/', the subcommands that write files
// (convert, extract, import, export, init; use writes the pointer file in
// the scratch directory, which is put back before each run), and patterns
// with a back-reference, whose matching time the manual says has no bound.
// Standard output takes 8 KB, then fails as a full disk does, which ends
// --count 1000000000.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/random_pick.h"
#include "quotes/converter.h"
#include "tool/cli.h"
#include "tool/context.h"

namespace {

constexpr std::size_t kOutputRoom = 8 * 1024;

// Draws that repeat from run to run, so that a saved input replays.
class SteadySource final : public platform::UniformSource {
 public:
  double Draw() override {
    next_ = next_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(next_ >> 11) * 0x1.0p-53;
  }
  std::uint64_t next_ = 1;
};

const std::string& Directory() {
  static const std::string directory = [] {
    const std::string lines =
        "Sayings\r\nKnow thyself.\r\nNothing in excess.\r\n\r\n"
        "caf\xC3\xA9 \x1b[2J\x07 cat\r\n\x82\xA0\x85 old\r\nthe cat sat\r\n";
    fuzz::WriteScratchFile("SAY.DAT", lines);
    quotes::ConvertToBinary(fuzz::ScratchDirectory() + "SAY.DAT",
                            fuzz::ScratchDirectory() + "SAY.BIN");
    fuzz::WriteScratchFile("EMPTY.BIN", "");
    fuzz::WriteScratchFile("TITLE.DAT", "Title alone\r\n");
    fuzz::WriteScratchFile("LF.DAT", "Unix\nline feeds\nonly\n");
    fuzz::WriteScratchFile("notes.txt", "no collection\r\n");
    return fuzz::ScratchDirectory();
  }();
  return directory;
}

bool Refused(const std::string& word) {
  if (word.find("--dir") != std::string::npos || word.find('/') != std::string::npos) {
    return true;
  }
  for (const char* writer : {"convert", "extract", "import", "export", "init"}) {
    if (word == writer) {
      return true;
    }
  }
  for (std::size_t i = 0; i + 1 < word.size(); ++i) {
    if (word[i] == '\\' && word[i + 1] >= '1' && word[i + 1] <= '9') {
      return true;
    }
  }
  return false;
}

// Standard output with room for kOutputRoom bytes, then ENOSPC.
struct Room {
  std::size_t used = 0;
  std::string kept;
};

ssize_t WriteToRoom(void* cookie, const char* bytes, std::size_t size) {
  auto* room = static_cast<Room*>(cookie);
  if (room->used + size > kOutputRoom) {
    errno = ENOSPC;
    return -1;
  }
  room->used += size;
  room->kept.append(bytes, size);
  return static_cast<ssize_t>(size);
}

// C0 other than line feed and tab, DEL, and C1 as UTF-8 spells it; NUL
// too unless `nul_ends_names` (list --names ends each name with one).
bool HoldsTerminalControl(std::string_view text, bool nul_ends_names = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0 && nul_ends_names) {
      continue;
    }
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
      return true;
    }
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return true;
    }
  }
  return false;
}

std::time_t FixedNow() {
  return 1798761600;  // 2027-01-01
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  bool raw = false;
  bool names = false;
  for (const std::string& word : words) {
    if (Refused(word)) {
      return -1;  // kept out of the corpus
    }
    raw = raw || word.starts_with("--raw");
    names = names || word.starts_with("--n");  // --names, as CLI11 takes it
  }
  const std::string& directory = Directory();
  fuzz::WriteScratchFile("QUOTE.FIL", "SAY.DAT\r\n");

  std::vector<std::string> arguments = {"velmora-tool", "--dir", directory};
  arguments.insert(arguments.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  Room room;
  std::FILE* out = ::fopencookie(&room, "w", {nullptr, WriteToRoom, nullptr, nullptr});
  char* err_bytes = nullptr;
  std::size_t err_size = 0;
  std::FILE* err = ::open_memstream(&err_bytes, &err_size);
  SteadySource source;
  tool::Context context;
  context.out = out;
  context.err = err;
  context.source = &source;
  context.now = &FixedNow;
  const int code = tool::RunTool(static_cast<int>(argv.size()) - 1, argv.data(), context);
  std::fclose(out);
  std::fclose(err);
  const std::string errors(err_bytes, err_size);
  std::free(err_bytes);

  if (code != tool::kExitOk && code != tool::kExitFailure && code != tool::kExitUsage) {
    fuzz::Finding("exit code " + std::to_string(code));
  }
  // check says what it found on standard output; every other failure and
  // every usage error on standard error.
  if ((code == tool::kExitUsage && errors.empty()) ||
      (code == tool::kExitFailure && errors.empty() && room.kept.empty())) {
    fuzz::Finding("exit code " + std::to_string(code) + " and nothing said");
  }
  if (!errors.empty() && !errors.starts_with("velmora-tool: ")) {
    fuzz::Finding("a message that does not start with the program's name");
  }
  if (HoldsTerminalControl(errors)) {
    fuzz::Finding("a control character on standard error");
  }
  if (!raw && HoldsTerminalControl(room.kept, names)) {
    fuzz::Finding("a control character on standard output without --raw");
  }
  return 0;
}
