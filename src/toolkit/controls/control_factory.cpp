#include "toolkit/controls/control_factory.h"

#include <stdexcept>

#include "toolkit/controls/controls.h"

namespace toolkit {

std::unique_ptr<Control> MakeControl(Form& form, const ControlRow& row) {
  // A switch rather than a map, so that a kind without its class is a
  // compiler warning.
  switch (row.kind) {
    case ControlKind::CommandButton:
      return std::make_unique<CommandButton>(form, row);
    case ControlKind::Label:
      return std::make_unique<Label>(form, row);
    case ControlKind::TextBox:
      return std::make_unique<TextBox>(form, row);
    case ControlKind::FileListBox:
      return std::make_unique<FileListBox>(form, row);
  }
  throw std::logic_error("unknown control kind");
}

}  // namespace toolkit
