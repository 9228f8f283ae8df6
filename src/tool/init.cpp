#include "tool/init.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/directory_listing.h"
#include "platform/names.h"
#include "platform/program_path.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "quotes/quote_source.h"
#include "tool/collection.h"
#include "tool/directory.h"

namespace tool {
namespace {

// Makes the directory and the ones on the way to it. Each one made is
// entered in its parent for good, so that a power cut cannot take away a
// directory whose files were synced into it.
void MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty()) {
      if (::mkdir(part.c_str(), 0755) == 0) {
        NamingFailures(part,
                       [&] { platform::SyncDirectory(platform::DirectoryPart(part), kToolSite); });
      } else if (errno != EEXIST) {
        throw ToolError(part, std::strerror(errno));
      }
    }
    if (slash == std::string::npos) {
      return;
    }
  }
}

bool Exists(const std::string& directory, const std::string& name) {
  return platform::FindIgnoringCase(JoinPath(directory, name), kToolSite).has_value();
}

void CopyFile(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) {
    throw ToolError(from, std::strerror(errno));
  }
  try {
    platform::ReplacementFile out(to, kToolSite);
    char block[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
      out.Write(block, got);
    }
    out.Commit();
  } catch (...) {
    std::fclose(in);
    throw;
  }
  std::fclose(in);
}

}  // namespace

std::string DefaultUserDirectory(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && *xdg_data_home == '/') {
    return JoinPath(xdg_data_home, "velmora");
  }
  if (home == nullptr || *home == '\0') {
    throw ToolError("", "neither XDG_DATA_HOME nor HOME is set: name the directory");
  }
  return JoinPath(home, ".local/share/velmora");
}

int RunInit(const Context& context, const std::string& program_directory,
            const std::string& target) {
  MakeDirectories(target);
  NamingFailures(target, [&] {
    for (const std::string& name :
         platform::ListFiles(program_directory, "*.BIN;*.DAT", kToolSite)) {
      if (!Exists(target, name)) {
        CopyFile(program_directory + name, JoinPath(target, name));
      }
    }
    if (!Exists(target, quotes::kPointerFileName)) {
      platform::ReplaceTextFile(JoinPath(target, quotes::kPointerFileName),
                                {quotes::kDefaultQuoteFileName}, kToolSite);
    }
  });
  WriteOut(context.out, "Put this line in your shell profile (~/.profile or ~/.bashrc):\n");
  std::string quoted;
  for (const char c : target) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  WriteOut(context.out, "export VELMORA_HOME='" + quoted + "'\n");
  return kExitOk;
}

}  // namespace tool
