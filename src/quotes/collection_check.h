// What is wrong with a collection's file, for `velmora-tool check`: each
// problem in words, naming its line or entry. A text collection is read as
// raw bytes too (the line ends, NUL and end-of-file bytes the reader hides)
// and measured against what the converter stores; a binary one has its
// index checked against the file and its entries against each other.
#pragma once

#include <string>
#include <vector>

namespace quotes {

class Collection;

std::vector<std::string> TextCollectionProblems(Collection& collection);
std::vector<std::string> BinaryCollectionProblems(const std::string& path);

}  // namespace quotes
