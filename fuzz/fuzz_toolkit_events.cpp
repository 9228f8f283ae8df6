// The toolkit driven by arbitrary input: keys (Tab, arrows, Alt+letters,
// window keys, typing), mouse presses, drags and wheels anywhere (also far off
// the screen), terminal resizes down to a single cell, over two windows with
// a menu bar, text boxes, a file list, a modal dialog and a window that
// unloads itself. Nothing may crash; after every run every cell holds a
// printable glyph and the text cursor, when shown, lies on the screen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "toolkit/toolkit.h"
#include "toolkit/virtual_backend.h"

namespace {

using namespace toolkit;

// Rectangles are top, left, height, width: this window covers rows 2 to 18 and columns 3 to 62 of
// the 25 by 80 starting screen. MainForm looks up the controls and menu items by the names given
// here, so a rename must be made in both places.
FormTable MakeMainTable() {
  FormTable table;
  table.name = "frmMain";
  table.caption = "Main window";
  table.rect = {2, 3, 17, 60};
  table.border = BorderStyle::SizableSingle;
  table.min_button = true;
  table.max_button = true;
  table.controls = {
      ControlRow{.kind = ControlKind::TextBox,
                 .name = "txtMany",
                 .rect = {1, 1, 8, 40},
                 .tab_index = 0,
                 .multiline = true,
                 .vscroll = true},
      ControlRow{.kind = ControlKind::CommandButton,
                 .name = "cmdModal",
                 .text = "&Modal",
                 .rect = {10, 1, 3, 12},
                 .tab_index = 1},
      ControlRow{.kind = ControlKind::CommandButton,
                 .name = "cmdUnload",
                 .text = "&Unload",
                 .rect = {10, 15, 3, 12},
                 .tab_index = 2},
      ControlRow{.kind = ControlKind::FileListBox,
                 .name = "filFiles",
                 .text = "*.DAT;*.BIN",
                 .rect = {1, 42, 8, 14},
                 .tab_index = 3},
      ControlRow{.kind = ControlKind::Label,
                 .name = "lblNote",
                 .text = "Note",
                 .rect = {10, 30, 2, 20},
                 .tab_index = 4,
                 .align = Align::Center},
  };
  table.menus = {MenuRow{.name = "mnuFile",
                         .caption = "&File",
                         .items = {MenuRow{.name = "mnuModal", .caption = "&Modal"},
                                   MenuRow{.name = "mnuExit", .caption = "E&xit"}}},
                 MenuRow{.name = "mnuHelp",
                         .caption = "&Help",
                         .items = {MenuRow{.name = "mnuNote", .caption = "&Note"}}}};
  return table;
}

FormTable MakeDialogTable() {
  FormTable table;
  table.name = "frmDialog";
  table.caption = "Dialog";
  table.rect = {4, 10, 10, 30};
  table.border = BorderStyle::FixedDouble;
  table.controls = {
      ControlRow{.kind = ControlKind::TextBox, .name = "txtOne", .rect = {1, 1, 3, 20}},
      ControlRow{.kind = ControlKind::CommandButton,
                 .name = "cmdOK",
                 .text = "OK",
                 .rect = {4, 1, 3, 10},
                 .tab_index = 1},
  };
  return table;
}

// Built on first use and kept for the life of the process, so registration and every form made in
// later runs share one table.
const FormTable& MainTable() {
  static const FormTable table = MakeMainTable();
  return table;
}

const FormTable& DialogTable() {
  static const FormTable table = MakeDialogTable();
  return table;
}

class MainForm : public Form {
 public:
  explicit MainForm(Application& app) : Form(app, MainTable()) {
    // Loads the dialog by name, so its table must be registered before any event is handled. The
    // menu item below takes the same path.
    Get<CommandButton>("cmdModal").OnClick = [this] { this->app().Load("frmDialog").ShowModal(); };
    // Unloads the window from inside its own button's click handler.
    Get<CommandButton>("cmdUnload").OnClick = [this] { Unload(); };
    Menu("mnuModal").OnClick = [this] { this->app().Load("frmDialog").ShowModal(); };
    Menu("mnuExit").OnClick = [this] { this->app().End(); };
    // Copies whatever the script typed into the label, so the final glyph check covers that text
    // drawn by a second kind of control.
    Menu("mnuNote").OnClick = [this] {
      Get<Label>("lblNote").SetCaption(Get<TextBox>("txtMany").Text());
    };
    Get<FileListBox>("filFiles").OnClick = [this] {
      Get<Label>("lblNote").SetCaption(Get<FileListBox>("filFiles").FileName());
    };
  }
  void Form_Load() override {
    // A few entries to move through, one with control bytes in its name.
    static const bool listed = [] {
      // Written once per process, since the directory outlasts the single run; each load of the
      // window only sets the path again.
      for (const char* name : {"ALPHA.DAT", "beta.bin", "\x1b[2J\x07.DAT", ".hidden.DAT"})
        fuzz::WriteScratchFile(name, "Title\r\nQuote\r\n");
      return true;
    }();
    static_cast<void>(listed);
    Get<FileListBox>("filFiles").SetPath(fuzz::ScratchDirectory());
  }
};

class DialogForm : public Form {
 public:
  explicit DialogForm(Application& app) : Form(app, DialogTable()) {
    Get<CommandButton>("cmdOK").OnClick = [this] { Unload(); };
  }
};

// Turns a kind byte and at least one argument byte into one event. The low three bits of the kind
// choose the event, which leaves its top bit free as a modifier. Past the end of the input every
// byte reads as 0, which makes a plain Enter.
void PushEvent(VirtualBackend& screen, fuzz::InputReader& input) {
  static constexpr Key kKeys[] = {
      Key::Enter,  Key::Escape, Key::Tab,       Key::BackTab, Key::Up,     Key::Down,
      Key::Left,   Key::Right,  Key::Home,      Key::End,     Key::PageUp, Key::PageDown,
      Key::Delete, Key::Insert, Key::Backspace, Key::F4,      Key::F5,     Key::F6,
      Key::F7,     Key::F8,     Key::F9,        Key::F10};
  const std::uint8_t kind = input.Byte();
  switch (kind % 8) {
    case 0:
    case 1: {
      const std::uint8_t k = input.Byte();
      // One byte gives both the key and two modifiers: 0x43 is 67, and 67 % 22 is 1, so Escape
      // with the first flag set. Each flag combination spans 64 values, enough to reach all 22
      // keys.
      screen.Key(kKeys[k % (sizeof kKeys / sizeof *kKeys)], k & 0x40, k & 0x80, kind & 0x80);
      break;
    }
    case 2:
      // Gives 0x20 to 0x7E, the printable ASCII characters.
      screen.Char(static_cast<char32_t>(0x20 + input.Byte() % 0x5F), kind & 0x80);
      break;
    case 3:
      // Starts just above the C1 controls and reaches 0x1009F, so no control character is typed.
      screen.Char(static_cast<char32_t>(0xA0 + input.Word()), false);
      break;
    case 4:
    case 5: {
      static constexpr MouseAction kActions[] = {MouseAction::Press, MouseAction::Release,
                                                 MouseAction::Drag, MouseAction::WheelUp,
                                                 MouseAction::WheelDown};
      const int row = static_cast<std::int8_t>(input.Byte());  // -128..127: off the screen too
      // The remainder keeps its sign, so columns run from -399 to 399: 0x8000 is -32768 and gives
      // -368. Row and column are read in statements of their own, which fixes the order in which
      // they take bytes.
      const int col = static_cast<std::int16_t>(input.Word()) % 400;
      screen.Mouse(kActions[input.Byte() % 5], row, col);
      break;
    }
    case 6:
      screen.SetGap(input.Byte());  // close enough in time for double clicks
      break;
    case 7:
      // Adding 1 keeps both sides above zero: bytes 120 and 250 give a single cell, and the
      // largest screen is 120 by 250. Braces evaluate left to right, so rows take the first byte.
      screen.Resize(Size{1 + input.Byte() % 120, 1 + input.Byte() % 250});
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  auto backend = std::make_unique<VirtualBackend>(Size{25, 80});
  // Taken before the move, because the application owns the backend afterwards; valid only while
  // `app` lives.
  VirtualBackend* screen = backend.get();
  Application app(std::move(backend));
  app.Register(MainTable(), [](Application& owner) { return std::make_unique<MainForm>(owner); });
  app.Register(DialogTable(),
               [](Application& owner) { return std::make_unique<DialogForm>(owner); });
  app.Load("frmMain").Show();
  // At most 200 events, and no more than the input has bytes. As an event takes two to five bytes,
  // the last ones are often plain Enters: ten bytes holding two mouse events are followed by
  // eight.
  for (std::size_t i = 0; i < 200 && i < size; ++i)
    PushEvent(*screen, input);
  try {
    // The whole script is in place before this call. If it runs out inside a modal dialog, the
    // exception ends the call, and the checks below still look at the frame as it then stands.
    app.RunUntilIdle();
  } catch (const InputExhausted&) {
    // A modal dialog still waits for input: the script is over.
  }
  const CellBuffer& frame = screen->Frame();
  // The bounds come from the frame, as the script may have resized the screen.
  for (int row = 0; row < frame.size().rows; ++row) {
    for (int col = 0; col < frame.size().cols; ++col) {
      const char32_t glyph = frame.at(row, col).glyph;
      if (glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F) || glyph > 0x10FFFF)
        fuzz::Finding("unsafe glyph on the screen");
    }
  }
  // A hidden cursor gives no position and passes.
  if (auto cursor = screen->Cursor(); cursor && !frame.Contains(cursor->first, cursor->second))
    fuzz::Finding("the text cursor lies off the screen");
  return 0;
}
