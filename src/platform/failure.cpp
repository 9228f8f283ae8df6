/*
 * Turns a failure into the report's text, with the module name cut or padded to a fixed width.
 */
#include "platform/failure.h"

#include <cstdio>

namespace platform {

std::string ModuleName(Module module) {
  std::string name(module.name.substr(0, 8));
  name.resize(8, ' ');
  return name;
}

std::string FormatReport(const Failure& failure) {
  const Site site = failure.site();
  // Two 16-bit numbers take four digits each: nine characters with the colon, plus the null.
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(site.module.number),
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
