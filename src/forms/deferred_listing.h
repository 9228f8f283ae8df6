// A file list of a window that is often hidden: pointed at a directory while
// the window is hidden, it reads the listing when the window is next shown,
// not at every quotation, and then shows a listing as fresh as the showing.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "toolkit/toolkit.h"

namespace forms {

class DeferredListing {
 public:
  explicit DeferredListing(toolkit::FileListBox& list) : list_(list) {}

  // Points the list at `directory`: listed at once when `shown`, else kept
  // for ListPending. A listing that fails is reported at `site`.
  void Point(std::string directory, platform::Site site, bool shown) {
    if (!shown) {
      pending_ = Pending{std::move(directory), site};
      return;
    }
    pending_.reset();
    list_.SetPath(std::move(directory), site);
  }

  // Reads the listing kept while the window was hidden, if there is one.
  void ListPending() {
    if (!pending_)
      return;
    Pending pending = std::move(*pending_);
    pending_.reset();
    list_.SetPath(std::move(pending.directory), pending.site);
  }

 private:
  struct Pending {
    std::string directory;
    platform::Site site;
  };
  toolkit::FileListBox& list_;
  std::optional<Pending> pending_;
};

}  // namespace forms
