#include "forms/windows.h"

#include "forms/about.h"
#include "forms/convert.h"
#include "forms/frmquote.h"
#include "forms/newfile.h"

namespace forms {

void RegisterWindows(toolkit::Application& app) {
  app.Register<FrmQuote>();
  app.Register<FrmNewFile>();
  app.Register<FrmConvert>();
  app.Register<FrmAbout>();
}

}  // namespace forms
