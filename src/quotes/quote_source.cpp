#include "quotes/quote_source.h"

#include <cerrno>
#include <memory>

#include "platform/directory_listing.h"
#include "platform/names.h"
#include "platform/os_error.h"
#include "platform/program_path.h"
#include "platform/text_file.h"
#include "quotes/collection.h"

namespace quotes {
namespace {

using platform::Site;

constexpr Site kOpenPointerFile{platform::kStartupModule, 0x0101};
constexpr Site kReadPointerFile{platform::kStartupModule, 0x0102};
constexpr Site kListPointerFile{platform::kStartupModule, 0x0103};
constexpr Site kListQuoteFile{platform::kStartupModule, 0x0104};

// An absolute name, or one with a ".." step, names a file outside the
// directory: whoever can write the pointer file could make the user's own
// run copy a line of any file the user may read into quote.out.
bool LeavesDirectory(std::string_view name) {
  if (name.starts_with('/')) {
    return true;
  }
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) {
      end = name.size();
    }
    if (name.substr(start, end - start) == "..") {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

bool PointerFileCanHold(std::string_view name) {
  return name.find_first_of("\r\n\x1a") == std::string_view::npos;
}

std::optional<std::string> ActiveQuoteFileName(const std::string& directory) {
  const std::string path = directory + kPointerFileName;
  std::string name;
  {
    // Closed before any quote file is opened.
    // A name is short: a small buffer spares a pick from a binary
    // collection the mapping of the readers' large one, and the page
    // faults of a page-sized one. A longer line takes more reads.
    constexpr std::size_t kPointerFileBuffer = 512;
    // A plain file under the name as spelt is the one the listing finds
    // (the name is no hidden one), so the open tells what the look would.
    // Otherwise the look comes first, as ever: where it finds the file, an
    // open that failed for any reason but a missing name fails as the
    // reader's own first open of that name would have.
    std::unique_ptr<platform::TextReader> pointer_file =
        platform::TextReader::OpenIfPlainFile(path, kPointerFileBuffer);
    if (!pointer_file) {
      const int error = errno;
      if (!platform::FirstListedFile(path, kListPointerFile)) {
        return std::nullopt;
      }
      if (error != ENOENT) {
        platform::ThrowForErrno(error, path, kOpenPointerFile);
      }
      pointer_file =
          std::make_unique<platform::TextReader>(path, kOpenPointerFile, kPointerFileBuffer);
    }
    name = pointer_file->ReadLine(kReadPointerFile);
  }
  // A name that leaves the directory counts as missing, so DEFAULT.DAT is read.
  if (LeavesDirectory(name) || !platform::FirstListedFile(directory + name, kListQuoteFile)) {
    name = kDefaultQuoteFileName;
  }
  return name;
}

QuoteLookup ResolveQuoteSource(const std::string& directory, bool show_title) {
  return ResolveQuoteSource(directory, show_title, platform::DefaultUniformSource());
}

QuoteLookup ResolveQuoteSource(const std::string& directory, bool show_title,
                               platform::UniformSource& source) {
  QuoteLookup lookup;
  const std::optional<std::string> active = ActiveQuoteFileName(directory);
  if (!active) {
    return lookup;
  }
  lookup.pointerFileFound = true;
  const std::optional<CollectionKind> kind = KindOfCollection(*active);
  if (!kind) {
    return lookup;  // no reader runs
  }
  QuotePick pick = OpenCollection(directory + *active, *kind)->PickQuote(show_title, source);
  lookup.quote = std::move(pick.quote);
  lookup.title = std::move(pick.title);
  return lookup;
}

void WritePointerFile(const std::string& directory, const std::string& quote_file_name,
                      platform::Site site) {
  // Joining an empty directory would name the root directory instead.
  const std::string path = directory.empty() ? std::string(kPointerFileName)
                                             : platform::JoinPath(directory, kPointerFileName);
  platform::ReplaceTextFile(path, {quote_file_name}, site);
}

}  // namespace quotes
