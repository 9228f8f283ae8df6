// Running an event procedure (Click, DblClick, a menu item, Close).
#pragma once

#include <functional>

namespace toolkit {

// Runs the procedure if one is bound. It runs from a copy: a procedure may
// bind another in its place (or clear it) while it runs, which would destroy
// the function it is executing.
inline void Fire(const std::function<void()>& procedure) {
  if (!procedure)
    return;
  const std::function<void()> run = procedure;
  run();
}

}  // namespace toolkit
