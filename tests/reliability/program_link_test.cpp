// How the two builds of the program are linked. The shipped program of a
// static build must start without the dynamic loader, and the program the
// preloading tests run must have one: a static program ignores LD_PRELOAD,
// and those tests would then inject nothing.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "test_setup.h"

namespace reliability {
namespace {

struct LinkShape {
  bool position_independent = false;  // ET_DYN: loaded at a random address
  bool has_interpreter = false;       // a PT_INTERP names the dynamic loader
};

std::optional<LinkShape> ReadLinkShape(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return std::nullopt;
  LinkShape shape;
  shape.position_independent = header.e_type == ET_DYN;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program_header{};
    file.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
    if (!file.read(reinterpret_cast<char*>(&program_header), sizeof program_header))
      return std::nullopt;
    if (program_header.p_type == PT_INTERP)
      shape.has_interpreter = true;
  }
  return shape;
}

TEST(ProgramLink, TheProgramThatPreloadingTestsRunHasTheDynamicLoader) {
  const auto shape = ReadLinkShape(kPreloadableProgram);
  ASSERT_TRUE(shape.has_value()) << kPreloadableProgram;
  EXPECT_TRUE(shape->has_interpreter);
}

TEST(ProgramLink, AStaticBuildShipsAPositionIndependentProgramWithoutTheDynamicLoader) {
  const auto shape = ReadLinkShape(kProgram);
  ASSERT_TRUE(shape.has_value()) << kProgram;
  EXPECT_EQ(shape->has_interpreter, !VELMORA_STATIC_BUILD);
  EXPECT_TRUE(shape->position_independent);
}

}  // namespace
}  // namespace reliability
