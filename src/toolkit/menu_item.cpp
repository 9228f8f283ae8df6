/*
 * Builds a tree of menu items from a nested table, each owning those below it, and searches it
 * depth first, so the first match in table order wins.
 */
#include "toolkit/menu_item.h"

#include "toolkit/names.h"
#include "toolkit/text_layout.h"

namespace toolkit {

MenuItem::MenuItem(const MenuRow& table) : name_(table.name), caption_(table.caption) {
  for (const MenuRow& item : table.items)
    items_.push_back(std::make_unique<MenuItem>(item));
}

char32_t MenuItem::AccessKey() const {
  return ParseAccessKey(caption_).key;
}

MenuItem* MenuItem::Find(std::string_view name) {
  if (SameName(name_, name))
    return this;
  for (const auto& item : items_) {
    if (MenuItem* found = item->Find(name))
      return found;
  }
  return nullptr;
}

}  // namespace toolkit
