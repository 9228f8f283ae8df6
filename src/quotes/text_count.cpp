#include "quotes/text_count.h"

#include <map>
#include <memory>
#include <utility>

namespace quotes {
namespace {

// One kept count per path; a process reads few collections by name (the
// active one of the windows, the sources of one velmora-tool run).
std::map<std::string, TextCount>& Kept() {
  static std::map<std::string, TextCount> kept;
  return kept;
}

// The reader CountedReader left open, and the file it has open.
struct OpenReader {
  std::string path;
  platform::FileIdentity identity;
  std::unique_ptr<platform::TextReader> reader;
};
// Never destroyed: a reader closing at exit would hand its buffer to the
// text layer's spare, which is gone by then.
OpenReader& LeftOpen() {
  static OpenReader* const left_open = new OpenReader;
  return *left_open;
}

// The bytes from `offset` up to the noted start after `line`, or up to the
// end of the file after the last noted start.
std::size_t ReadLengthFrom(const TextCount& count, std::uint64_t offset, std::uint64_t line) {
  const std::optional<platform::LineStartTable::Start> next = count.starts.NextAfter(line);
  const std::uint64_t end = next ? next->offset : count.identity.size;
  return end > offset ? static_cast<std::size_t>(end - offset) : 1;
}

}  // namespace

std::uint64_t CountLinesFrom(platform::TextReader& file, platform::LineStartTable& starts,
                             platform::Site site) {
  std::uint64_t count = 0;
  while (true) {
    if (file.AtEnd(site)) {
      return count;
    }
    starts.Note(file.Offset());
    // The lines up to the next start the table wants are passed in one call.
    const std::uint64_t gap = starts.NextWanted() - count;
    const std::uint64_t passed = file.SkipLines(gap, site);
    count += passed;
    if (passed < gap) {
      return count;
    }
  }
}

const TextCount* KeptTextCount(const std::string& path) {
  const auto kept = Kept().find(path);
  if (kept == Kept().end()) {
    return nullptr;
  }
  const std::optional<platform::FileIdentity> now = platform::IdentityOf(path);
  if (!now || *now != kept->second.identity) {
    return nullptr;
  }
  return &kept->second;
}

const TextCount* KeptTextCountOf(const std::string& path, const platform::FileIdentity& identity) {
  const auto kept = Kept().find(path);
  if (kept == Kept().end() || kept->second.identity != identity) {
    return nullptr;
  }
  return &kept->second;
}

void KeepTextCount(const std::string& path, const platform::TextReader& reader, TextCount count) {
  const std::optional<platform::FileIdentity> now = reader.Identity();
  if (!now || *now != count.identity) {
    Kept().erase(path);
    return;
  }
  KeepTextCount(path, std::move(count));
}

void KeepTextCount(const std::string& path, TextCount count) {
  count.starts.ShrinkToFit();
  Kept().insert_or_assign(path, std::move(count));
}

void ForgetTextCounts() {
  Kept().clear();
  LeftOpen() = OpenReader();
}

platform::TextReader* CountedReader(const std::string& path, const TextCount& count,
                                    platform::Site site) {
  OpenReader& left_open = LeftOpen();
  if (left_open.reader && left_open.path == path && left_open.identity == count.identity) {
    return left_open.reader.get();
  }
  left_open = OpenReader();  // closed before another is opened
  // Its reads go no further than the next noted start (tens of KB in a
  // large file): a buffer of its own holds only the pages they fill, where
  // the one the count left behind holds every page of it for the rest of
  // the run.
  platform::TextReader::ReleaseSpareBuffer();
  auto reader = std::make_unique<platform::TextReader>(path, site);
  if (reader->Identity() != count.identity) {
    return nullptr;
  }
  left_open = OpenReader{path, count.identity, std::move(reader)};
  return left_open.reader.get();
}

const std::string& ReadCountedLine(platform::TextReader& file, const TextCount& count,
                                   std::uint64_t line, platform::Site site) {
  const platform::LineStartTable::Start start = count.starts.NearestAtOrBefore(line);
  file.SeekTo(start.offset, site);
  file.LimitNextRead(ReadLengthFrom(count, start.offset, line));
  const std::uint64_t to_pass = line - start.line;
  if (file.SkipLines(to_pass, site) < to_pass) {
    throw platform::Failure(platform::msg::kInputPastEnd, site);
  }
  return file.ReadLine(site);
}

const std::string& ReadCountedTitle(platform::TextReader& file, const TextCount& count,
                                    platform::Site site) {
  file.SeekTo(0, site);
  if (count.quotations > 0) {
    file.LimitNextRead(static_cast<std::size_t>(count.starts.NearestAtOrBefore(0).offset));
  }
  return file.ReadLine(site);
}

}  // namespace quotes
