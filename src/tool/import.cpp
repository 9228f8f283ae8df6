#include "tool/import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/replacement_file.h"
#include "quotes/converter.h"
#include "tool/collection.h"
#include "tool/directory.h"

namespace tool {
namespace {

// The flag of a cookie file's index (FILE.dat, written by strfile) that says
// its cookies are rot13-encoded; the index is big-endian, the flags its
// fifth 32-bit word.
constexpr std::uint32_t kRotatedFlag = 0x4;

bool IndexSaysRotated(const std::string& path) {
  const int fd = ::open((path + ".dat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  unsigned char header[20];
  const bool whole = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  ::close(fd);
  if (!whole) {
    return false;
  }
  const std::uint32_t flags = (std::uint32_t{header[16]} << 24) |
                              (std::uint32_t{header[17]} << 16) | (std::uint32_t{header[18]} << 8) |
                              std::uint32_t{header[19]};
  return (flags & kRotatedFlag) != 0;
}

void Rot13(std::string& bytes) {
  for (char& c : bytes) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>('A' + (c - 'A' + 13) % 26);
    }
  }
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a file line by line (LF ends a line, a CR before it is dropped),
// holding one line at a time.
class LineSource {
 public:
  explicit LineSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) {
      throw ToolError(path, std::strerror(errno));
    }
  }
  ~LineSource() { std::fclose(file_); }
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  bool Next(std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(file_)) != EOF) {
      any = true;
      if (c == '\n') {
        break;
      }
      line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    return any;
  }

 private:
  std::FILE* file_;
};

class CollectionWriter {
 public:
  CollectionWriter(const Context& context, const std::string& target, const std::string& title)
      : context_(context), target_(target), file_(target, kToolSite) {
    file_.Write(title);
    file_.Write("\r\n");
  }

  // Stores a quotation, or names it and leaves it out.
  void Add(const std::string& source, std::int64_t number, const std::string& quotation) {
    std::string why = WhyNotATextLine(quotation);
    if (why.empty() && quotation.size() > static_cast<std::size_t>(quotes::kMaxLineLength)) {
      why = "is " + std::to_string(quotation.size()) + " bytes long, more than a binary file holds";
    }
    if (!why.empty()) {
      Complain(context_,
               source + ": quotation " + std::to_string(number) + " " + why + "; left out");
      left_out_ = true;
      return;
    }
    file_.Write(quotation);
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
  LineSource source(path);
  std::string line;
  std::int64_t number = 0;
  if (options.lines) {
    while (source.Next(line)) {
      if (!line.empty()) {
        if (rotated) {
          Rot13(line);
        }
        writer.Add(path, ++number, line);
      }
    }
    return;
  }
  std::string cookie;
  bool has_lines = false;
  auto finish = [&] {
    // Blank lines at a cookie's end are not part of what it says, and a
    // line feed there could not be stored; an empty cookie (two "%" lines
    // in a row) holds no quotation.
    while (!cookie.empty() && cookie.back() == '\n') {
      cookie.pop_back();
    }
    if (has_lines && !cookie.empty()) {
      if (rotated) {
        Rot13(cookie);
      }
      writer.Add(path, ++number, cookie);
    }
    cookie.clear();
    has_lines = false;
  };
  while (source.Next(line)) {
    if (line == "%") {
      finish();
      continue;
    }
    if (has_lines) {
      cookie += '\n';
    }
    cookie += line;
    has_lines = true;
  }
  finish();
}

}  // namespace

std::string ImportedName(const std::string& path) {
  std::string name = BaseName(path);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    name.resize(dot);
  }
  return name + ".DAT";
}

int RunImport(const Context& context, const ImportOptions& options) {
  bool left_out = false;
  auto run = [&](const std::string& target, const std::string& title,
                 const std::vector<std::string>& files) {
    NamingFailures(target, [&] {
      CollectionWriter writer(context, target, title);
      for (const std::string& file : files) {
        ImportFile(file, options, writer);
      }
      writer.Commit();
      left_out = left_out || writer.left_out();
    });
  };
  if (options.target) {
    const std::string title = options.title ? *options.title : ImportedName(*options.target);
    run(*options.target, options.title ? *options.title : title.substr(0, title.size() - 4),
        options.files);
  } else {
    for (const std::string& file : options.files) {
      run(JoinPath(context.directory, ImportedName(file)),
          options.title ? *options.title : BaseName(file), {file});
    }
  }
  return left_out ? kExitFailure : kExitOk;
}

}  // namespace tool
