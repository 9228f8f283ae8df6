// What is wrong with a collection's file, for `velmora-tool check`: each
// problem in words, naming its line or entry. A text collection is read once,
// a block at a time, for its raw bytes (the line ends, NUL and end-of-file
// bytes the reader hides) and for its lines as the reader sees them, which
// are measured against what the converter stores; a binary one has its
// index checked against the file and its entries against each other.
#pragma once

#include <string>
#include <vector>

namespace quotes {

class Collection;

std::vector<std::string> TextCollectionProblems(Collection& collection);
std::vector<std::string> BinaryCollectionProblems(const std::string& path);

}  // namespace quotes
