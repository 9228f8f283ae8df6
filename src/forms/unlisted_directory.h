// The directory a hidden window's file list was pointed at: its listing is
// read when the window is next shown, not at every quotation.
#pragma once

#include <string>

#include "platform/failure.h"

namespace forms {

struct UnlistedDirectory {
  std::string directory;
  platform::Site site;  // where a listing that fails is reported
};

}  // namespace forms
