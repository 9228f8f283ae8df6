// The text quote file (DAT): a title line, then one quotation per line.
#pragma once

#include <string>

#include "platform/random_pick.h"
#include "quotes/quote_pick.h"

namespace quotes {

// Picks one quotation of directory + fileName at random; the title is never
// picked. With showTitle the title comes back beside it. The file is read
// once to count its quotations, noting where some of them start; the pick
// then reads on from the noted start nearest before the chosen line, or from
// the top when the file is no longer the one counted. One line is held at a
// time.
QuotePick ReadDatQuote(const std::string& directory, const std::string& file_name, bool show_title,
                       platform::UniformSource& source = platform::DefaultUniformSource());

}  // namespace quotes
