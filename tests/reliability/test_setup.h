// Where the programs under test and the preload libraries are, as the build
// put them, and how to preload a library into a program of this build.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process_runner.h"

namespace reliability {

// Every test here starts its programs through the runner the tests share.
using testing_support::Describe;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::RunProcess;

inline const std::string kProgram = VELMORA_PROGRAM;
// The same program linked with a shared C library. The shipped one may be
// static, and a static program ignores LD_PRELOAD: every test that preloads
// a library runs this one.
inline const std::string kPreloadableProgram = VELMORA_PRELOADABLE_PROGRAM;
inline const std::string kDriver = VELMORA_DRIVER;
inline const std::string kChangeOnOpen = VELMORA_CHANGE_ON_OPEN;
inline const std::string kFailNthCall = VELMORA_FAIL_NTH_CALL;
inline const std::string kFiuPosixPreload = VELMORA_FIU_POSIX_PRELOAD;
inline const std::string kSanitizerRuntime = VELMORA_SANITIZER_RUNTIME;

// Sets LD_PRELOAD to `libraries`, behind the sanitizer runtime when the
// program carries one (it insists on coming first).
inline void Preload(ProcessOptions& options, const std::vector<std::string>& libraries) {
  std::string list = kSanitizerRuntime;
  for (const auto& library : libraries)
    list += (list.empty() ? "" : " ") + library;
  options.env_set["LD_PRELOAD"] = list;
}

inline bool SanitizerBuild() {
  return !kSanitizerRuntime.empty();
}

}  // namespace reliability
