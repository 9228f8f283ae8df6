/*
 * Looks up one quotation without its title and replaces quote.out with it; the overload without
 * parameters supplies the default directory and random source.
 */
#include "startup/file_output.h"

#include "platform/data_directory.h"
#include "platform/text_file.h"
#include "quotes/quote_source.h"

namespace startup {
namespace {

constexpr platform::Site kWriteQuoteOut{platform::kStartupModule, 0x0011};

}  // namespace

void WriteQuoteFile() {
  // VELMORA_HOME, when set, stands in for the program directory.
  WriteQuoteFile(platform::DataDirectory(), platform::DefaultUniformSource());
}

void WriteQuoteFile(const std::string& directory, platform::UniformSource& source,
                    platform::Durability durability) {
  quotes::QuoteLookup lookup = quotes::ResolveQuoteSource(directory, false, source);
  // Without a pointer file the fixed message becomes the text, so quote.out is still replaced.
  std::string text =
      lookup.pointerFileFound ? std::move(lookup.quote) : std::string(quotes::kNoQuoteFileMessage);
  // The name is appended directly, so `directory` must already end with "/".
  platform::ReplaceTextFile(directory + kQuoteOutName, {std::move(text)}, kWriteQuoteOut,
                            durability);
}

}  // namespace startup
