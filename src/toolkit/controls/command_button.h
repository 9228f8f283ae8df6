// A command button: its caption centred in a frame, an access key, a pressed
// look while the mouse holds it. Enter or Space when focused, a click, or
// Alt with its access key raise Click.
#pragma once

#include "toolkit/control.h"

namespace toolkit {

class CommandButton : public Control {
 public:
  CommandButton(Form& form, const ControlRow& table);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);  // painted at once
  // Presses the button as a click does: runs its Click procedure.
  void Press();

  bool Focusable() const override { return true; }
  char32_t AccessKey() const override;
  void AccessKeyPressed() override { Press(); }
  void Paint(Canvas& canvas, const PaintContext& context) const override;
  bool HandleKey(const KeyEvent& key) override;
  void HandleMouse(const ControlMouse& mouse) override;
  std::pair<int, int> ParkCell() const override;  // the caption's first cell
  // "Enter OK": the key, and the caption the user reads on the button.
  std::vector<KeyHint> StatusHints() const override;

 private:
  std::string caption_;
  bool held_ = false;         // mouse pressed on it and not yet released
  bool held_inside_ = false;  // ... and still over it
};

}  // namespace toolkit
