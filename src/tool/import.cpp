#include "tool/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "quotes/converter.h"
#include "quotes/cookie_reader.h"
#include "quotes/strfile_index.h"
#include "tool/collection.h"
#include "tool/directory.h"
#include "tool/options.h"

namespace tool {
namespace {

// The cookies are rot13 when the index beside the file says so.
bool IndexSaysRotated(const std::string& path) {
  const std::optional<quotes::StrfileHeader> header =
      quotes::ReadStrfileHeader(quotes::IndexPathOf(path));
  return header && header->rotated();
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A source opened for reading. A directory is refused, not read as a file
// without cookies: importing the cookie files a directory holds is not this
// job, and an empty collection written over one of that name would lose it.
class SourceFile {
 public:
  explicit SourceFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
      throw ToolError(path, std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
      const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
      ::close(fd_);
      throw ToolError(path, std::strerror(error));
    }
  }
  ~SourceFile() { ::close(fd_); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  long Read(char* buffer, std::size_t size) const {
    return static_cast<long>(::read(fd_, buffer, size));
  }

 private:
  int fd_;
};

// What can be told of a source before anything is written: that it is there,
// no directory, and no strfile index, whose bytes are no cookies.
void CheckSource(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw ToolError(path, std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    throw ToolError(path, std::strerror(EISDIR));
  }
  if (quotes::IsStrfileIndex(path)) {
    throw ToolError(path, "strfile's index, not a cookie file: import its cookie file");
  }
}

class CollectionWriter {
 public:
  CollectionWriter(const Context& context, const std::string& target, const std::string& title)
      : context_(context),
        target_(target),
        file_(target, kToolSite, platform::Durability::Synced, kToolReplacement) {
    file_.Write(title);
    file_.Write("\r\n");
  }

  // Stores a quotation, or names it and leaves it out.
  void Add(const std::string& source, std::int64_t number, const quotes::Quotation& quotation) {
    const std::string why = !quotation.whole() || quotation.length > quotes::kMaxLineLength
                                ? "is " + std::to_string(quotation.length) +
                                      " bytes long, more than a binary file holds"
                                : WhyNotATextLine(quotation.text);
    if (!why.empty()) {
      Complain(context_,
               source + ": quotation " + std::to_string(number) + " " + why + "; left out");
      left_out_ = true;
      return;
    }
    file_.Write(quotation.text);
    file_.Write("\r\n");
    ++stored_;
  }

  void Commit() {
    if (stored_ + 1 > quotes::kMaxLines) {
      throw ToolError(target_, std::to_string(stored_) +
                                   " quotations, more than a binary file holds; nothing written");
    }
    file_.Commit();
  }

  bool left_out() const { return left_out_; }

 private:
  const Context& context_;
  std::string target_;
  platform::ReplacementFile file_;
  std::int64_t stored_ = 0;
  bool left_out_ = false;
};

void ImportFile(const std::string& path, const ImportOptions& options, CollectionWriter& writer) {
  const bool rotated = options.rot13 || IndexSaysRotated(path);
  const SourceFile file(path);
  quotes::CookieReader reader(
      path, [&file](char* buffer, std::size_t size) { return file.Read(buffer, size); },
      options.lines ? quotes::CookieReader::Form::Lines : quotes::CookieReader::Form::Cookies,
      static_cast<std::size_t>(quotes::kMaxLineLength));
  quotes::Quotation quotation;
  std::int64_t number = 0;
  try {
    while (reader.Next(quotation)) {
      if (rotated) {
        quotes::Rot13(quotation.text);
      }
      writer.Add(path, ++number, quotation);
    }
  } catch (const quotes::CookieReadError& error) {
    throw ToolError(error.name(), error.what());
  }
}

// One collection to write, from one file or, with -o, from several.
struct ImportJob {
  std::string target;
  std::string title;
  std::vector<std::string> files;
};

}  // namespace

std::string ImportedName(const std::string& path) {
  std::string name = BaseName(path);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    name.resize(dot);
  }
  return name + ".DAT";
}

std::string WhyNotATitle(const std::string& title) {
  if (title.size() > static_cast<std::size_t>(quotes::kMaxLineLength)) {
    return "is " + std::to_string(title.size()) + " bytes long, more than a binary file holds";
  }
  return WhyNotATextLine(title);
}

int RunImport(const Context& context, const ImportOptions& options) {
  std::vector<ImportJob> jobs;
  if (options.target) {
    const std::string name = ImportedName(*options.target);
    jobs.push_back({NamedTarget(*options.target),
                    options.title ? *options.title : name.substr(0, name.size() - 4),
                    options.files});
  } else {
    for (const std::string& file : options.files) {
      jobs.push_back({MadeTarget(JoinPath(context.directory, ImportedName(file))),
                      options.title ? *options.title : BaseName(file),
                      {file}});
    }
  }
  // Whatever can be known beforehand is checked for every job before the
  // first target is written: the sources are there and no directories, no
  // target is one of its own sources or a file that is not text (fortune's
  // index FILE.dat beside a cookie file FILE is the one import would meet).
  for (const ImportJob& job : jobs) {
    for (const std::string& file : job.files) {
      CheckSource(file);
      if (NamesSource(job.target, file)) {
        throw ToolError(file, "File already open");
      }
    }
    if (const std::string why = WhyNotATitle(job.title); !why.empty()) {
      throw ToolError(job.files.front(), "the title " + why + "; give one with --title");
    }
    RefuseBinaryTarget(job.target);
  }
  bool left_out = false;
  for (const ImportJob& job : jobs) {
    NamingFailures(job.target, [&] {
      CollectionWriter writer(context, job.target, job.title);
      for (const std::string& file : job.files) {
        ImportFile(file, options, writer);
      }
      writer.Commit();
      left_out = left_out || writer.left_out();
    });
  }
  return left_out ? kExitFailure : kExitOk;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareImport(CLI::App& command) {
  struct Parsed {
    ImportOptions options;
    std::string target, title;
  };
  auto p = std::make_shared<Parsed>();
  command.add_option("FILE", p->options.files, "fortune cookie files (or text files with --lines)")
      ->required();
  command.add_option("-o,--output", p->target, "one merged collection");
  // A title is a line of the collection: one that would end early, hide what
  // follows or not fit is a usage error.
  command.add_option("--title", p->title, "the collection's title")
      ->check(CLI::Validator([](std::string& title) { return WhyNotATitle(title); }, ""));
  command.add_flag("--lines", p->options.lines, "one quotation per line");
  command.add_flag("--rot13", p->options.rot13, "decode rot13-encoded cookies");
  return [p](const Context& context) {
    p->options.target = Given(p->target);
    p->options.title = Given(p->title);
    return RunImport(context, p->options);
  };
}

}  // namespace

const Subcommand kImportCommand{"import", "cookie files or text files as collections",
                                DeclareImport};

}  // namespace tool
