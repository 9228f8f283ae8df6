// A key and what it does, as the status line names it ("Tab", "Next"): a
// window names its own keys with them, and the focused control its keys.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "toolkit/backend.h"

namespace toolkit {

struct KeyHint {
  KeyHint(std::string keys_named, std::string action_named,
          std::optional<KeyEvent> click_key = std::nullopt)
      : keys(std::move(keys_named)), action(std::move(action_named)), click(click_key) {}

  std::string keys;
  std::string action;
  // What a click on the hint does, as if the key were pressed: set on the
  // hints that name a menu ("F9 Menu", "Alt+F File"), so that the menus are
  // in reach where the terminal keeps those keys for itself.
  std::optional<KeyEvent> click;
};

}  // namespace toolkit
