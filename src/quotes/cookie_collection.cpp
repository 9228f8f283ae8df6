/*
 * Serves the quotations of a fortune cookie file as a collection, with the file's own name as its
 * title, and tells such files by their contents. Current() holds what the index beside the file
 * says and reloads it when either file changes; counting, picking and walking go through it. When
 * the index ends where the file ends, counts and single entries come from its offsets. Otherwise
 * Walk() runs a CookieReader over the file, and a walk that reaches the end leaves a count and
 * some starts for Walked() to read later entries from. Both paths number the cookies in file
 * order.
 */
#include "quotes/cookie_collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/failure.h"
#include "platform/line_start_table.h"
#include "platform/os_error.h"
#include "platform/program_path.h"
#include "platform/text_file.h"
#include "quotes/cookie_reader.h"
#include "quotes/strfile_index.h"

namespace quotes {
namespace {

// The walks and picks report the collection's name and the message.
constexpr platform::Site kCookieSite{platform::kStartupModule, 0x0A02};

// A file open for reading, closed on every way out.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path)
      : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
      platform::ThrowForErrno(errno, path, kCookieSite);
    }
    // A directory opens for reading without an error, so it is refused here rather than at the
    // first read.
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
      // The error is taken before close() can overwrite errno. The descriptor must be closed by
      // hand, since the destructor does not run when the constructor throws. If fstat failed, the
      // zeroed mode is no directory and errno stands.
      const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
      ::close(fd_);
      platform::ThrowForErrno(error, path, kCookieSite);
    }
  }
  ~OpenFile() { ::close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // A read of the cookie reader: a failure is the file's, never its end.
  long Read(char* buffer, std::size_t size) const {
    // An interrupted read is tried again; 0 goes back to the caller as the end of the file.
    while (true) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        return static_cast<long>(n);
      }
      if (errno != EINTR) {
        platform::ThrowForErrno(errno, path_, kCookieSite);
      }
    }
  }

  // Bytes `from` to `to` of the file; fewer when it ends before.
  std::string ReadRange(std::uint64_t from, std::uint64_t to) const {
    // Needs `from` no greater than `to`, or the unsigned difference wraps to a huge size.
    // Indexed() checks this before it calls.
    std::string bytes(static_cast<std::size_t>(to - from), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n =
          ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        platform::ThrowForErrno(errno, path_, kCookieSite);
      }
      if (n == 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  std::string path_;
  int fd_;
};

// The cookie that begins at the start of `bytes`: its lines up to the first
// line that is the delimiter alone, without the line feed of its last line.
std::string CookieAtStart(const std::string& bytes, char delimiter) {
  // With '%' as the delimiter, "a\nb\n%\nc\n" has its delimiter line at byte 4, so the end moves
  // there, then back over the line feed at byte 3, which leaves "a\nb".
  std::size_t end = bytes.size();
  for (std::size_t line = 0; line < bytes.size();) {
    const std::size_t feed = bytes.find('\n', line);
    // A last line without a line feed is not tested as a delimiter and stays part of the cookie.
    if (feed == std::string::npos) {
      break;
    }
    if (feed == line + 1 && bytes[line] == delimiter) {
      end = line;
      break;
    }
    line = feed + 1;
  }
  if (end > 0 && bytes[end - 1] == '\n') {
    --end;
  }
  return bytes.substr(0, end);
}

std::string BaseName(const std::string& path) {
  return std::string(platform::SplitAtLastSlash(path).name);
}

// Finds cookies by the index, by noted starts or by a walk, whichever the state allows. References
// into the state hold only until Current() next reloads it, so a method that has called Walk()
// must fetch the state again before using it.
class CookieCollection final : public Collection {
 public:
  explicit CookieCollection(std::string path) : Collection(std::move(path)) {}
  CollectionKind Kind() const override { return CollectionKind::Cookie; }

  std::string Title() override { return BaseName(Path()); }

  // Takes the count from the index, else from an earlier complete walk, else by walking now, which
  // also keeps the count for the next call. The title adds one in each case.
  std::int64_t CountEntries() override {
    const State& state = Current();
    if (state.fits) {
      return static_cast<std::int64_t>(state.index->header().count) + 1;
    }
    if (state.walked) {
      return static_cast<std::int64_t>(*state.walked) + 1;
    }
    // Starts at 1 for the title; the limit of 0 spares keeping any text, as only the number of
    // cookies matters.
    std::int64_t count = 1;
    Walk(0, [&](std::int64_t, Quotation&) {
      ++count;
      return true;
    });
    return count;
  }

  std::string Entry(std::int64_t wanted) override {
    if (wanted == 1) {
      return Title();
    }
    const State& state = Current();
    if (state.fits) {
      const std::uint64_t count = state.index->header().count;
      // An index of 3 cookies gives entries 1 to 4: entry 4 passes, since 3 is not above 3, and is
      // read as cookie 2 counted from 0; entry 5 is refused.
      if (wanted < 1 || static_cast<std::uint64_t>(wanted - 1) > count) {
        throw CollectionProblem("entry " + std::to_string(wanted) + ": no such entry (count " +
                                std::to_string(count + 1) + ")");
      }
      return Indexed(state, static_cast<std::uint64_t>(wanted - 2), wanted);
    }
    // An entry below 2 must not reach the unsigned conversion. Zero or a negative number falls
    // through to the walk, matches nothing there and fails as past the end.
    if (state.walked && wanted >= 2) {
      const auto k = static_cast<std::uint64_t>(wanted - 2);
      if (k >= *state.walked) {
        throw platform::Failure(platform::msg::kInputPastEnd, kCookieSite);
      }
      // No cookie here means the noted starts did not lead to it, so the full walk below decides.
      if (std::optional<std::string> cookie = Walked(state, k)) {
        return std::move(*cookie);
      }
    }
    std::string found;
    bool there = false;
    // Stopping at the wanted entry spares the rest of the file, but such a walk keeps no count.
    Walk(CookieReader::kWhole, [&](std::int64_t entry, Quotation& cookie) {
      if (entry == wanted) {
        found = std::move(cookie.text);
        there = true;
        return false;
      }
      return true;
    });
    if (!there) {
      throw platform::Failure(platform::msg::kInputPastEnd, kCookieSite);
    }
    return found;
  }

  void ForEachEntry(const EntryVisitor& visit) override {
    if (!visit(1, Title())) {
      return;
    }
    Walk(CookieReader::kWhole,
         [&](std::int64_t entry, Quotation& cookie) { return visit(entry, cookie.text); });
  }

  void ForEachLength(const LengthVisitor& visit) override {
    if (!visit(1, static_cast<std::int64_t>(Title().size()))) {
      return;
    }
    // The reader reports each length apart from the text, so the lengths are had without keeping
    // any bytes.
    Walk(0, [&](std::int64_t entry, Quotation& cookie) { return visit(entry, cookie.length); });
  }

  std::vector<std::string> Problems() override;

  QuotePick PickQuote(bool show_title, platform::UniformSource& source) override {
    QuotePick pick;
    if (show_title) {
      pick.title = Title();
    }
    // Counting comes first: without a fitting index it walks to the end and notes the starts that
    // Entry() then reads from.
    const std::int64_t quotations = CountEntries() - 1;
    if (quotations < 1) {
      throw CollectionProblem("no quotation");
    }
    const std::uint64_t chosen =
        platform::ScaleToCount(source.Draw(), static_cast<std::uint64_t>(quotations));
    // The draw counts quotations from 0, while entry 1 is the title: a draw of 0 is entry 2.
    pick.quote = Entry(static_cast<std::int64_t>(chosen) + 2);
    return pick;
  }

 private:
  // What the index beside the file says, kept while neither file changes.
  struct State {
    // The identities seen when this state was made. A missing index is an empty identity, which
    // equals another empty one, so its absence is remembered too, and an index that appears later
    // forces a reload.
    std::optional<platform::FileIdentity> file_identity;
    std::optional<platform::FileIdentity> index_identity;
    std::optional<StrfileIndex> index;
    std::uint64_t size = 0;
    // Its offsets match the file: it ends where the file ends.
    bool fits = false;
    // Every offset by position, for an index whose offsets are shuffled or
    // sorted by text.
    std::vector<std::uint64_t> sorted;
    // Without an index that fits: the cookies a walk to the end counted, and
    // where some of them start (cookie 0 the first), kept while neither file
    // changes, so that a pick after the first reads only around its cookie.
    std::optional<std::uint64_t> walked;
    platform::LineStartTable starts;
  };

  // Returns the state for the files as they stand, rebuilding it when an identity differs. Both
  // identities are taken before the index is read, so a change made in between shows as a
  // difference at the next call.
  const State& Current() {
    const std::string index_path = IndexPathOf(Path());
    std::optional<platform::FileIdentity> file_now = Identity();
    std::optional<platform::FileIdentity> index_now = platform::IdentityOf(index_path);
    if (state_ && file_now && state_->file_identity == file_now &&
        state_->index_identity == index_now) {
      return *state_;
    }
    if (!file_now) {
      // Opening it says why it is not there.
      OpenFile probe(Path());
    }
    // Dropped before the index is opened, so that a failure there leaves no old state behind. The
    // new generation tells a walk under way that its findings belong to earlier files.
    state_.reset();
    ++generation_;
    State state;
    state.file_identity = file_now;
    state.index_identity = index_now;
    state.size = file_now ? file_now->size : 0;
    state.index = StrfileIndex::Open(index_path, kCookieSite);
    if (state.index) {
      const StrfileHeader& header = state.index->header();
      if (header.in_file_order()) {
        // The index holds one offset more than it has cookies, and that last one is the end of the
        // file; reading it alone settles the fit.
        state.fits = state.index->Offsets(header.count, 1).front() == state.size;
      } else {
        // Shuffled or sorted offsets do not say where a cookie ends, so all are loaded and put in
        // file order; the greatest is the end.
        state.sorted = state.index->SortedOffsets();
        state.fits = state.sorted.back() == state.size;
      }
    }
    state_ = std::move(state);
    return *state_;
  }

  char Delimiter() {
    const State& state = Current();
    return state.index ? state.index->header().delimiter : '%';
  }

  bool Rotated() {
    const State& state = Current();
    return state.index && state.index->header().rotated();
  }

  // Cookie `i` (0-based) read from where the index puts it.
  std::string Indexed(const State& state, std::uint64_t i, std::int64_t entry) {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    // A cookie's bytes run from its own offset to the next one in the file, so two neighbouring
    // offsets are enough.
    if (state.index->header().in_file_order()) {
      const std::vector<std::uint64_t> pair = state.index->Offsets(i, 2);
      from = pair[0];
      to = pair[1];
    } else {
      from = state.sorted[i];
      to = state.sorted[i + 1];
    }
    // Only the last offset was compared with the file's size, so each pair is checked before it
    // sets the size of a read.
    if (from > to || to > state.size) {
      throw CollectionProblem("entry " + std::to_string(entry) + ": " +
                              BaseName(IndexPathOf(Path())) +
                              " does not fit the file (run strfile again)");
    }
    std::string cookie =
        CookieAtStart(OpenFile(Path()).ReadRange(from, to), state.index->header().delimiter);
    // Turned back after the cut, because the delimiter is looked for in the bytes as stored.
    if (state.index->header().rotated()) {
      Rot13(cookie);
    }
    return cookie;
  }

  // Cookie k (from 0) read from the noted start nearest before it up to the
  // next one; none when those bytes no longer hold it.
  std::optional<std::string> Walked(const State& state, std::uint64_t k) {
    const platform::LineStartTable::Start start = state.starts.NearestAtOrBefore(k);
    const std::optional<platform::LineStartTable::Start> next = state.starts.NextAfter(k);
    const std::string bytes =
        OpenFile(Path()).ReadRange(start.offset, next ? next->offset : state.size);
    // Feeds the bytes already read to the reader piece by piece; once they are used up it returns
    // 0, which the reader takes as the end of the file.
    std::size_t at = 0;
    CookieReader reader(
        Path(),
        [&](char* buffer, std::size_t size) {
          const std::size_t n = std::min(size, bytes.size() - at);
          std::copy_n(bytes.data() + at, n, buffer);
          at += n;
          return static_cast<long>(n);
        },
        CookieReader::Form::Stored, CookieReader::kWhole,
        state.index ? state.index->header().delimiter : '%');
    Quotation cookie;
    // Counts on from the noted cookie: if the nearest start is that of cookie 64 and k is 70, six
    // cookies are read and passed over.
    for (std::uint64_t i = start.line; reader.Next(cookie); ++i) {
      if (i == k) {
        if (state.index && state.index->header().rotated()) {
          Rot13(cookie.text);
        }
        return std::move(cookie.text);
      }
    }
    return std::nullopt;
  }

  // Calls visit(entry, cookie) for every cookie in the order of the file,
  // the first as entry 2, keeping at most `limit` bytes of each. A walk to
  // the end of a file without an index that fits keeps its count.
  template <typename Visit>
  void Walk(std::size_t limit, Visit visit) {
    const char delimiter = Delimiter();
    const bool rotated = Rotated();
    // Taken after Delimiter() and Rotated(), which may themselves reload the state and raise it.
    const std::uint64_t generation = generation_;
    const OpenFile file(Path());
    CookieReader reader(
        Path(), [&file](char* buffer, std::size_t size) { return file.Read(buffer, size); },
        CookieReader::Form::Stored, limit, delimiter);
    Quotation cookie;
    platform::LineStartTable starts;
    std::uint64_t count = 0;
    for (std::int64_t entry = 2; reader.Next(cookie); ++entry) {
      // The table says which cookie it wants next; `count` is still this cookie's number from 0,
      // as it rises just below.
      if (count == starts.NextWanted()) {
        starts.Note(cookie.offset);
      }
      ++count;
      if (rotated) {
        Rot13(cookie.text);
      }
      // A walk cut short has no full count, so nothing of it is kept.
      if (!visit(entry, cookie)) {
        return;
      }
    }
    // Kept only when the file and its index are still the ones walked.
    const State& now = Current();
    if (generation_ == generation && !now.fits) {
      starts.ShrinkToFit();
      state_->walked = count;
      state_->starts = std::move(starts);
    }
  }

  std::optional<State> state_;
  // Rises with each rebuild of the state, so that Walk() can tell whether the files changed under
  // it.
  std::uint64_t generation_ = 0;
};

// Walks the file for the true start of each cookie, then holds the index against them. Without an
// index, only a file with no cookie is a problem.
std::vector<std::string> CookieCollection::Problems() {
  std::vector<std::string> problems;
  std::vector<std::uint64_t> starts;
  Walk(0, [&](std::int64_t, Quotation& cookie) {
    starts.push_back(cookie.offset);
    return true;
  });
  if (starts.empty()) {
    problems.push_back("no cookie: the file holds no quotation");
  }
  const State& state = Current();
  if (!state.index) {
    return problems;
  }
  const std::string index_name = BaseName(IndexPathOf(Path()));
  const StrfileHeader& header = state.index->header();
  const std::string again = " (run strfile again)";
  if (header.count != starts.size()) {
    problems.push_back(index_name + " counts " + std::to_string(header.count) +
                       " cookies, the file holds " + std::to_string(starts.size()) + again);
  }
  // One more than the count, to take in the closing offset.
  const std::vector<std::uint64_t> stored = state.index->Offsets(0, header.count + 1);
  const std::vector<std::uint64_t> sorted =
      header.in_file_order() ? stored : state.index->SortedOffsets();
  if (header.in_file_order()) {
    for (std::size_t i = 1; i < stored.size(); ++i) {
      if (stored[i] < stored[i - 1]) {
        problems.push_back(index_name + ": offset " + std::to_string(i + 1) +
                           " comes before the one ahead of it, and neither strfile -r nor -o "
                           "made it so" +
                           again);
        break;
      }
    }
  }
  if (sorted.back() != state.size) {
    problems.push_back(index_name + " ends at byte " + std::to_string(sorted.back()) +
                       ", the file at byte " + std::to_string(state.size) + again);
  }
  // The counts may differ, so only cookies that both sides have are compared. The first mismatch
  // is reported alone: starts 0, 10, 25 against offsets 0, 10, 24 name entry 4.
  const std::size_t common = std::min<std::size_t>(starts.size(), header.count);
  for (std::size_t i = 0; i < common; ++i) {
    if (sorted[i] != starts[i]) {
      problems.push_back("entry " + std::to_string(i + 2) + ": " + index_name +
                         " has it start at byte " + std::to_string(sorted[i]) +
                         ", the file at byte " + std::to_string(starts[i]) + again);
      break;
    }
  }
  return problems;
}

}  // namespace

// An index beside the file settles it; otherwise the first kCookieProbeBytes bytes must hold a
// delimiter line and no NUL. A file that cannot be opened, or is not a regular one, is no cookie
// file.
bool IsCookieFile(const std::string& path) {
  if (IsStrfileIndex(IndexPathOf(path))) {
    return true;
  }
  // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  std::string bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.resize(kCookieProbeBytes);
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      // A failed read counts as the end here, and the bytes had so far decide.
      if (n <= 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  ::close(fd);
  if (bytes.find('\0') != std::string::npos) {
    return false;
  }
  // The percent sign must stand alone on its line: "a\n%\nb\n" is taken, while a line such as
  // "50%" is not.
  return bytes.starts_with("%\n") || bytes.find("\n%\n") != std::string::npos;
}

std::unique_ptr<Collection> OpenCookieCollection(std::string path) {
  return std::make_unique<CookieCollection>(std::move(path));
}

}  // namespace quotes
