// JSON strings for the tool's --json output: text as the windows read it,
// and names as the bytes they are, so that a script can give them back.
#pragma once

#include <string>
#include <string_view>

namespace tool {

// The bytes as a JSON string, decoded as the windows decode them (UTF-8,
// else code page 437); every control character is escaped, so that none
// reaches the terminal even inside a string.
std::string JsonString(std::string_view bytes);

// A name as the bytes it is: a valid UTF-8 sequence stands for itself
// (controls escaped), any other byte is escaped as the lone surrogate
// U+DC00 + byte, the form Python's surrogateescape and os.fsencode() turn
// back into that byte.
std::string JsonName(std::string_view bytes);

}  // namespace tool
