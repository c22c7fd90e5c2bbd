#pragma once
#include <functional>

namespace fw {

class SelectFolderDialog;
class Window;

// Every modal window, message box and folder dialog is shown through here. In production it
// runs the toolkit's modal loop; a test installs a driver that answers each modal as a person
// would, on the real widgets.
class ModalSeam {
 public:
  // Called while `window` is up (`first` on the first call of each showing), again after every
  // answer that leaves it up. Returns false when it has no answer; the seam then hides the
  // window so that a test fails instead of hanging.
  using Driver = std::function<bool(Window& window, bool first)>;
  static void SetDriver(Driver driver);

  // Shows `window` modally; returns when it is hidden or the application quits.
  static void RunModal(Window& window);

  // The same for folder dialogs: called while `dialog` is up; false cancels it.
  using FolderDriver = std::function<bool(SelectFolderDialog& dialog, bool first)>;
  static void SetFolderDriver(FolderDriver driver);

  // Shows `dialog` modally; returns when it is accepted or cancelled, or the application quits
  // (which cancels it).
  static void RunFolderDialog(SelectFolderDialog& dialog);
};

}  // namespace fw
