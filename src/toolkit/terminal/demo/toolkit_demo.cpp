// toolkit_demo DIRECTORY LOGFILE: one window of the toolkit on the real
// terminal, with a File menu, a button, a text box and a file list over
// DIRECTORY. Every event the terminal delivers, every click and double
// click, and the bytes of every repaint are logged to LOGFILE, so that the
// end-to-end tests can see what arrived and what it did.
//
// With VELMORA_DEMO_CRASH=1 in the environment (tests only) the File menu
// has a "&Crash" item that raises SIGSEGV, to check that a crash gives the
// terminal back.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/terminal/counting_backend.h"
#include "toolkit/terminal/event_text.h"
#include "toolkit/terminal/terminal_backend.h"
#include "toolkit/toolkit.h"

namespace {

std::FILE* g_log = nullptr;

// Needs g_log open, which main sees to before the first call. The flush after each line lets a
// reader see it at once and keeps the lines already logged when the process crashes.
void Log(const std::string& line) {
  std::fprintf(g_log, "%s\n", line.c_str());
  std::fflush(g_log);
}

// Only the exact value "1" counts; unset, empty or "true" leaves the item out.
bool CrashItemWanted() {
  const char* value = std::getenv("VELMORA_DEMO_CRASH");
  return value != nullptr && std::string_view(value) == "1";
}

// Passes everything to the terminal and logs what goes by.
class LoggingBackend : public toolkit::Backend {
 public:
  // The counter sits directly around the terminal, inside this logger, so the log's own writes
  // fall outside the stretches it measures.
  explicit LoggingBackend(std::unique_ptr<toolkit::TerminalBackend> terminal)
      : terminal_(std::make_unique<toolkit::CountingBackend>(std::move(terminal))) {}

  toolkit::Size ScreenSize() const override { return terminal_->ScreenSize(); }
  void Present(const toolkit::CellBuffer& frame) override {
    // The count is a running total, so one repaint is the difference: 1200 before and 1500 after
    // logs bytes=300. Where the count cannot be read, both sides are 0 and the line says bytes=0.
    const std::uint64_t before = terminal_->BytesWritten().value_or(0);
    terminal_->Present(frame);
    Log("present bytes=" + std::to_string(terminal_->BytesWritten().value_or(0) - before));
  }
  void SetCursor(std::optional<toolkit::CursorPlace> place) override {
    terminal_->SetCursor(place);
  }
  std::optional<toolkit::Event> WaitEvent(int timeout_ms) override {
    std::optional<toolkit::Event> event = terminal_->WaitEvent(timeout_ms);
    // A wait that brings no event is passed on without a line in the log.
    if (event) {
      Log("event " + toolkit::terminal::DescribeEvent(*event));
    }
    return event;
  }
  bool HasColours() const override { return terminal_->HasColours(); }
  void Suspend() override { terminal_->Suspend(); }
  std::int64_t NowMs() const override { return terminal_->NowMs(); }

 private:
  std::unique_ptr<toolkit::CountingBackend> terminal_;
};

// Built afresh for the registration in main and for each DemoWindow. The control and menu names
// must match those that Form_Load looks up.
toolkit::FormTable DemoTable() {
  using toolkit::ControlKind;
  // Rectangles read top, left, height, width: the window starts at row 1, column 2 and takes 18
  // rows and 64 columns.
  toolkit::FormTable table{
      .name = "frmDemo",
      .caption = "Toolkit Demo",
      .rect = {1, 2, 18, 64},
      .border = toolkit::BorderStyle::SizableSingle,
      .min_button = true,
      .max_button = true,
      .controls =
          {
              {.kind = ControlKind::CommandButton,
               .name = "cmdHello",
               .text = "&Hello",
               .rect = {1, 2, 3, 14},
               .tab_index = 0},
              {.kind = ControlKind::TextBox,
               .name = "txtInput",
               .text = "",
               .rect = {5, 2, 3, 30},
               .tab_index = 1},
              {.kind = ControlKind::FileListBox,
               .name = "filFiles",
               .text = "*",
               .rect = {1, 36, 12, 24},
               .tab_index = 2},
              {.kind = ControlKind::Label,
               .name = "lblStatus",
               .text = "Nothing yet",
               .rect = {9, 2, 2, 30},
               .tab_stop = false},
          },
  };
  // The items go in before the row is copied into table.menus; anything added to file after that
  // would not reach the table.
  toolkit::MenuRow file{"mnuFile", "&File", {}};
  if (CrashItemWanted()) {
    file.items.push_back({"mnuCrash", "&Crash", {}});
  }
  file.items.push_back({"mnuExit", "E&xit", {}});
  table.menus = {file};
  return table;
}

class DemoWindow : public toolkit::Form {
 public:
  DemoWindow(toolkit::Application& app, std::string directory)
      : toolkit::Form(app, DemoTable()), directory_(std::move(directory)) {}

  // Finds the controls by name and attaches their handlers. The handlers hold status and files by
  // reference, so both controls must live as long as a handler can run.
  void Form_Load() override {
    auto& status = Get<toolkit::Label>("lblStatus");
    auto& files = Get<toolkit::FileListBox>("filFiles");
    files.SetPath(directory_);
    Get<toolkit::CommandButton>("cmdHello").OnClick = [this, &status] {
      const std::string text = Get<toolkit::TextBox>("txtInput").Text();
      // Logs the text as typed, so an empty box gives "text=" with nothing after it, while the
      // label falls back to "Hello, world".
      Log("click cmdHello text=" + text);
      status.SetCaption("Hello, " + (text.empty() ? std::string("world") : text));
    };
    files.OnClick = [&files, &status] {
      Log("click filFiles " + files.FileName());
      status.SetCaption("Picked " + files.FileName());
    };
    files.OnDblClick = [&files, &status] {
      Log("dblclick filFiles " + files.FileName());
      status.SetCaption("Opened " + files.FileName());
    };
    // Exit ends through the application, while OnClose below unloads this window; each logs its
    // own line, which tells the two ways out apart.
    Menu("mnuExit").OnClick = [this] {
      Log("menu mnuExit");
      this->app().End();
    };
    // The same test as in DemoTable, so that mnuCrash is looked up only when the table has it.
    if (CrashItemWanted()) {
      Menu("mnuCrash").OnClick = [] {
        Log("menu mnuCrash");
        std::raise(SIGSEGV);
      };
    }
    OnClose = [this] {
      Log("close frmDemo");
      Unload();
    };
  }

 private:
  std::string directory_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: toolkit_demo DIRECTORY LOGFILE\n");
    return 2;
  }
  // Opened before the terminal backend is made, so a failure is reported while the screen is still
  // untouched. Mode "w" empties a log left by an earlier run.
  g_log = std::fopen(argv[2], "w");
  if (g_log == nullptr) {
    std::perror(argv[2]);
    return 2;
  }
  // Declared outside the try block so that it can be moved into the application afterwards.
  std::unique_ptr<toolkit::TerminalBackend> terminal;
  try {
    terminal = std::make_unique<toolkit::TerminalBackend>();
  } catch (const toolkit::NotATerminalError& error) {
    std::fprintf(stderr, "toolkit_demo: %s\n", error.what());
    return 255;
  }
  Log("ready pid=" + std::to_string(getpid()));
  {
    // The enclosing block destroys app before "end" is logged and the file closed, so anything
    // logged while it is torn down still finds g_log open.
    toolkit::Application app(std::make_unique<LoggingBackend>(std::move(terminal)));
    const std::string directory = argv[1];
    // The factory holds its own copy of the directory and hands it to each window it makes.
    app.Register(DemoTable(), [directory](toolkit::Application& owner) {
      return std::make_unique<DemoWindow>(owner, directory);
    });
    app.Load("frmDemo").Show();
    app.Run();
  }
  Log("end");
  std::fclose(g_log);
  return 0;
}
