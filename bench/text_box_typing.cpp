// Typing into a text box: every key inserts one character at the cursor, as a
// user typing (or pasting) a long text does. The time per key must not grow
// with the text already there.
#include <benchmark/benchmark.h>

#include "harness.h"

namespace {

using toolkit::ControlKind;
using toolkit::ControlRow;
using toolkit::Key;
using toolkit::KeyEvent;

void TypeInto(benchmark::State& state, ControlRow box) {
  const auto keys = static_cast<int>(state.range(0));
  for (auto _ : state) {
    toolkit::testing::Harness harness;
    toolkit::FormTable window = toolkit::testing::Window("frmText", "Text", {0, 0, 20, 60});
    window.controls = {box};
    harness.Add(window);
    toolkit::Form& form = harness.app->Load("frmText");
    form.Show();
    form.Get<toolkit::TextBox>(box.name).SetFocus();
    for (int i = 0; i < keys; ++i) {
      // Words of five letters and a blank, so that the lines wrap.
      const char32_t ch = i % 6 == 5 ? U' ' : static_cast<char32_t>(U'a' + i % 26);
      harness.screen->Push(KeyEvent{.key = Key::Char, .ch = ch});
      if (i % 64 == 63)
        harness.app->RunUntilIdle();
    }
    harness.app->RunUntilIdle();
    benchmark::DoNotOptimize(form.Get<toolkit::TextBox>(box.name).Text().size());
  }
  state.SetItemsProcessed(state.iterations() * keys);
}

void BM_TypeIntoMultiLineTextBox(benchmark::State& state) {
  TypeInto(state, ControlRow{.kind = ControlKind::TextBox,
                             .name = "Text1",
                             .rect = {0, 0, 12, 50},
                             .multiline = true,
                             .vscroll = true});
}
BENCHMARK(BM_TypeIntoMultiLineTextBox)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

void BM_TypeIntoSingleLineTextBox(benchmark::State& state) {
  TypeInto(state,
           ControlRow{.kind = ControlKind::TextBox, .name = "txtName", .rect = {0, 0, 3, 30}});
}
BENCHMARK(BM_TypeIntoSingleLineTextBox)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
