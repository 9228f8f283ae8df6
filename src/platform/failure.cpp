#include "platform/failure.h"

#include <cstdio>

namespace platform {

std::string ModuleName(Module module) {
  switch (module) {
    case Module::Startup:
      return "STARTUP ";
    case Module::FrmQuote:
      return "FRMQUOTE";
    case Module::NewFile:
      return "NEWFILE ";
    case Module::Convert:
      return "CONVERT ";
    case Module::About:
      return "ABOUT   ";
  }
  return "UNKNOWN ";
}

std::string FormatReport(const Failure& failure) {
  const Site site = failure.site();
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(site.module),
                static_cast<unsigned>(site.address));
  std::string report = "\r\n";
  report += failure.what();
  report += " in module ";
  report += ModuleName(site.module);
  report += " at address ";
  report += address;
  report += "\r\n";
  return report;
}

}  // namespace platform
