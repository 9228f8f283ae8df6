/*
 * Gives the application sole ownership of the terminal, then registers the windows before loading
 * and showing the first one and entering the event loop. Without a terminal it ends in an exit
 * code, on a failure in a report.
 */
#include "forms/windowed_mode.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "forms/frmquote.h"
#include "forms/program_directory.h"
#include "forms/windows.h"
#include "platform/failure.h"
#include "platform/fatal_report.h"
#include "toolkit/terminal/terminal_backend.h"
#include "toolkit/toolkit.h"

namespace forms {

namespace {
constexpr int kNoTerminalExitCode = 255;

std::unique_ptr<toolkit::Backend> OpenTerminal() {
  try {
    return std::make_unique<toolkit::TerminalBackend>();
  } catch (const std::runtime_error& error) {  // NotATerminalError among them
    std::fprintf(stderr, "velmora: %s\n", error.what());
    return nullptr;
  }
}
}  // namespace

int RunWindowedMode() {
  std::unique_ptr<toolkit::Backend> backend = OpenTerminal();
  if (!backend)
    return kNoTerminalExitCode;

  // Held by pointer so that the handler below can destroy it, and the backend with it, before the
  // process exits.
  auto app = std::make_unique<toolkit::Application>(std::move(backend));
  RegisterWindows(*app, ProgramDirectory());
  try {
    app->Load<FrmQuote>().Show();
    app->Run();
  } catch (const platform::Failure& failure) {
    app.reset();  // the terminal is given back before the report is written
    platform::ReportFatalAndExit(failure);
  }
  return 0;
}

}  // namespace forms
