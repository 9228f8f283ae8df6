#include "forms/windows.h"

#include <memory>

#include "forms/about.h"
#include "forms/convert.h"
#include "forms/frmquote.h"
#include "forms/newfile.h"

namespace forms {

void RegisterWindows(toolkit::Application& app, const std::string& program_directory) {
  // The bottom row tells a newcomer which keys work, the way out included.
  app.ShowStatusLine(true);
  app.Register(FrmQuote::Table(), [program_directory](toolkit::Application& owner) {
    return std::make_unique<FrmQuote>(owner, program_directory);
  });
  app.Register<FrmNewFile>();
  app.Register(FrmConvert::Table(), [program_directory](toolkit::Application& owner) {
    return std::make_unique<FrmConvert>(owner, program_directory);
  });
  app.Register<FrmAbout>();
}

}  // namespace forms
