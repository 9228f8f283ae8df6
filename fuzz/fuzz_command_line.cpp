// The command-line preparation over arbitrary arguments (the input split at
// NUL bytes, as a C argument vector can hold no NUL). The prepared text must be
// the joined arguments with the leading blanks gone, cut at the first carriage
// return, small letters made capitals and nothing else changed; the run mode
// must follow from its first two characters alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "startup/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<const char*> pointers;
  std::string joined;
  for (const auto& argument : arguments) {
    pointers.push_back(argument.c_str());
    if (pointers.size() > 1)
      joined += ' ';
    joined += argument;
  }
  if (pointers.size() == 1 && arguments[0].empty())
    pointers.clear();  // no argument at all

  const std::string prepared = startup::PrepareCommandLine(pointers);

  std::size_t start = 0;
  while (start < joined.size() && joined[start] == ' ')
    ++start;
  if (prepared.size() > joined.size() - start)
    fuzz::Finding("prepared text is longer");
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    char original = joined[start + i];
    char expected =
        original >= 'a' && original <= 'z' ? static_cast<char>(original - 32) : original;
    if (prepared[i] != expected)
      fuzz::Finding("prepared text changed a byte it must keep");
    if (original == '\r')
      fuzz::Finding("prepared text runs past a carriage return");
  }
  const std::size_t end = start + prepared.size();
  if (end < joined.size() && joined[end] != '\r')
    fuzz::Finding("prepared text cut short before any carriage return");

  const bool file_output = prepared.size() >= 2 && prepared[0] == '/' && prepared[1] == 'F';
  const bool chosen = startup::ChooseRunMode(prepared) == startup::RunMode::FileOutput;
  if (file_output != chosen)
    fuzz::Finding("run mode does not follow the first two characters");
  return 0;
}
