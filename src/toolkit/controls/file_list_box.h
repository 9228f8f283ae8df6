// A file list box: the files of a directory that match a fixed pattern list
// ("*.BIN;*.DAT"), sorted; a selection mark and a scroll bar. Click on every
// change of selection by mouse or keys, DblClick on a double click or Enter.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "toolkit/control.h"
#include "toolkit/controls/scroll_bar.h"

namespace toolkit {

class FileListBox : public Control {
 public:
  FileListBox(Form& form, const ControlRow& table);

  const std::string& Path() const { return path_; }
  // Sets the directory and reads its listing at once; a failure of the
  // listing is thrown at the listing site (see SetListingSite).
  void SetPath(std::string directory);
  void SetPath(std::string directory, platform::Site site);
  const std::string& Pattern() const { return pattern_; }
  void SetPattern(std::string pattern);  // re-reads when a path is set
  // Reads the listing again and repaints; the selected name stays selected
  // while it is listed.
  void Refresh();
  void Refresh(platform::Site site);
  // The site a failure of the listing is reported at, for SetPath(dir) and
  // Refresh().
  void SetListingSite(platform::Site site) { site_ = site; }

  // Lists only the names for which `keep` is true (all when it is empty);
  // takes effect at the next reading of the listing.
  void SetNameFilter(std::function<bool(const std::string&)> keep) { keep_ = std::move(keep); }

  const std::vector<std::string>& Items() const { return items_; }
  int ListIndex() const { return selected_; }  // -1: none selected
  // Selects an entry (-1: none); runs Click when the selection changes.
  void SetListIndex(int index);
  // The selected entry's bare name, or "" when none is selected.
  std::string FileName() const;
  int TopIndex() const { return top_; }

  int VisibleRows() const;

  bool Focusable() const override { return true; }
  void Paint(Canvas& canvas, const PaintContext& context) const override;
  bool HandleKey(const KeyEvent& key) override;
  void HandleMouse(const ControlMouse& mouse) override;
  std::pair<int, int> ParkCell() const override;  // the selected entry's row
  // "Up Down Select", and Enter where a DblClick procedure is bound to it,
  // named as SetEnterHint says (default "Open").
  std::vector<KeyHint> StatusHints() const override;
  // What the status line says Enter does in this list ("OK" where Enter
  // does what the window's OK button does).
  void SetEnterHint(std::string action) { enter_hint_ = std::move(action); }

 private:
  void Reload(platform::Site site, bool keep_selection);
  void Select(int index, bool user);  // user: runs Click on a change
  void KeepSelectionInView();
  bool ShowsScrollBar() const;
  void ScrollBy(int rows);
  int MaxTop() const;  // the top entry that shows the last one on the bottom row
  int ThumbRow() const;

  std::string path_;
  bool path_set_ = false;
  std::string pattern_;
  std::function<bool(const std::string&)> keep_;
  std::vector<std::string> items_;
  int selected_ = -1;
  int top_ = 0;
  ScrollBar scroll_bar_;
  platform::Site site_{platform::kStartupModule, 0};
  std::string enter_hint_ = "Open";
};

}  // namespace toolkit
