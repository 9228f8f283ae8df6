// A toolkit on the virtual screen for the tests: windows declared from a
// layout table, with their event procedures given as functions.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/toolkit.h"
#include "toolkit/virtual_backend.h"

namespace toolkit::testing {

class ScriptedForm : public Form {
 public:
  ScriptedForm(Application& app, const FormSpec& spec, const std::function<void(Form&)>& setup,
               std::function<void(Form&)> load)
      : Form(app, spec), load_(std::move(load)) {
    if (setup)
      setup(*this);
  }
  void Form_Load() override {
    if (load_)
      load_(*this);
  }

 private:
  std::function<void(Form&)> load_;
};

struct Harness {
  explicit Harness(Size size = {25, 80}, bool colours = true) {
    auto backend = std::make_unique<VirtualBackend>(size, colours);
    screen = backend.get();
    app = std::make_unique<Application>(std::move(backend));
  }

  // setup runs in every new instance's constructor (bind procedures there),
  // load is its Form_Load.
  void Add(const FormSpec& spec, std::function<void(Form&)> setup = {},
           std::function<void(Form&)> load = {}) {
    app->Register(spec, [spec, setup, load](Application& owner) -> std::unique_ptr<Form> {
      return std::make_unique<ScriptedForm>(owner, spec, setup, load);
    });
  }

  VirtualBackend* screen = nullptr;
  std::unique_ptr<Application> app;
};

inline ControlSpec Button(std::string name, std::string caption, Rect rect, int tab_index) {
  return ControlSpec{.kind = ControlKind::CommandButton,
                     .name = std::move(name),
                     .text = std::move(caption),
                     .rect = rect,
                     .tab_index = tab_index};
}

inline ControlSpec LabelSpec(std::string name, std::string caption, Rect rect, Align align,
                             int tab_index = 0) {
  return ControlSpec{.kind = ControlKind::Label,
                     .name = std::move(name),
                     .text = std::move(caption),
                     .rect = rect,
                     .tab_index = tab_index,
                     .align = align};
}

inline FormSpec Window(std::string name, std::string caption, Rect rect,
                       BorderStyle border = BorderStyle::FixedSingle) {
  return FormSpec{
      .name = std::move(name), .caption = std::move(caption), .rect = rect, .border = border};
}

}  // namespace toolkit::testing
