// A label: its caption broken between words at its width, aligned left,
// right or centred; it never takes the focus. Alt with its access key
// moves the focus to the next control in tab order.
#pragma once

#include "toolkit/control.h"

namespace toolkit {

class Label : public Control {
 public:
  Label(Form& form, const ControlRow& table);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);  // painted at once
  Align Alignment() const { return align_; }

  // The caption's lines as the label shows them.
  std::vector<std::string> Lines() const;

  char32_t AccessKey() const override;
  void AccessKeyPressed() override;
  void Paint(Canvas& canvas, const PaintContext& context) const override;

 private:
  std::string caption_;
  Align align_;
};

}  // namespace toolkit
