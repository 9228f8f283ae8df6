// A toolkit on the virtual screen for the tests: windows declared from a
// layout table, with their event procedures given as functions.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/toolkit.h"
#include "toolkit/virtual_backend.h"

namespace toolkit::testing {

// Runs setup once while it is constructed, when the Form base has already been built from the
// table, so setup can look up controls and menus. load is kept, because Form_Load comes later.
class ScriptedForm : public Form {
 public:
  ScriptedForm(Application& app, const FormTable& table, const std::function<void(Form&)>& setup,
               std::function<void(Form&)> load)
      : Form(app, table), load_(std::move(load)) {
    // Both functions may be left empty, and calling an empty std::function throws.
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
    // Taken before the move, which leaves backend null.
    screen = backend.get();
    app = std::make_unique<Application>(std::move(backend));
  }

  // setup runs in every new instance's constructor (bind procedures there),
  // load is its Form_Load.
  void Add(const FormTable& table, std::function<void(Form&)> setup = {},
           std::function<void(Form&)> load = {}) {
    // The factory keeps its own copies of the table and the functions, since it is called after
    // Add has returned and again for each new instance.
    app->Register(table, [table, setup, load](Application& owner) -> std::unique_ptr<Form> {
      return std::make_unique<ScriptedForm>(owner, table, setup, load);
    });
  }

  // Not owned: the application holds the backend, so the pointer is good as long as app is.
  VirtualBackend* screen = nullptr;
  std::unique_ptr<Application> app;
};

inline ControlRow Button(std::string name, std::string caption, Rect rect, int tab_index) {
  return ControlRow{.kind = ControlKind::CommandButton,
                    .name = std::move(name),
                    .text = std::move(caption),
                    .rect = rect,
                    .tab_index = tab_index};
}

inline ControlRow LabelTable(std::string name, std::string caption, Rect rect, Align align,
                             int tab_index = 0) {
  return ControlRow{.kind = ControlKind::Label,
                    .name = std::move(name),
                    .text = std::move(caption),
                    .rect = rect,
                    .tab_index = tab_index,
                    .align = align};
}

// Fields without a parameter keep their defaults; tests set controls, menus and buttons on the
// result before they pass it to Add.
inline FormTable Window(std::string name, std::string caption, Rect rect,
                        BorderStyle border = BorderStyle::FixedSingle) {
  return FormTable{
      .name = std::move(name), .caption = std::move(caption), .rect = rect, .border = border};
}

}  // namespace toolkit::testing
