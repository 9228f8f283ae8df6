// The one table of subcommands. Adding one: its unit declares a Subcommand
// (see tool/README.md); its line here puts it into the usage, the dispatch
// and the tests that compare the completion with the usage.
#include "tool/check.h"
#include "tool/convert.h"
#include "tool/export.h"
#include "tool/extract.h"
#include "tool/find.h"
#include "tool/import.h"
#include "tool/init.h"
#include "tool/list.h"
#include "tool/pick.h"
#include "tool/subcommand.h"
#include "tool/use.h"

namespace tool {
namespace {

constexpr const Subcommand* kSubcommands[] = {
    &kPickCommand,    &kFindCommand,  &kListCommand,   &kUseCommand,    &kConvertCommand,
    &kExtractCommand, &kCheckCommand, &kImportCommand, &kExportCommand, &kInitCommand,
};

}  // namespace

std::span<const Subcommand* const> Subcommands() {
  return kSubcommands;
}

}  // namespace tool
