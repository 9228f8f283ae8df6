// The windowed mode: the main window on the terminal and the event loop.
#pragma once

namespace forms {

// Shows frmQuote and delivers events until the program ends. Returns the
// exit code: 0 after the end statement or when no window is left, 255 when
// there is no terminal to show the windows on. A fatal failure does not
// return: the terminal is restored and the failure reported.
int RunWindowedMode();

}  // namespace forms
