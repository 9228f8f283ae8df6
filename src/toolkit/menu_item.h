// A menu bar title or one item of its pull-down menu: caption with access
// key, enabled state, and the Click event procedure.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/form_table.h"

namespace toolkit {

class MenuItem {
 public:
  explicit MenuItem(const MenuRow& table);
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  char32_t AccessKey() const;

  // The pull-down items of a menu bar title; empty for an item.
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }
  // This item or one below it, by name without regard to case.
  MenuItem* Find(std::string_view name);

  std::function<void()> OnClick;

 private:
  std::string name_;
  std::string caption_;
  bool enabled_ = true;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace toolkit
