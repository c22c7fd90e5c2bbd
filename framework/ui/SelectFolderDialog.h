#pragma once
#include <optional>
#include <string>

#include "framework/files/FolderItem.h"

class QFileDialog;

namespace fw {

// The folder-selection dialog, made for one use: the toolkit's own file dialog showing folders
// only (a native or portal dialog would drop the captions). It opens in a folder of the
// installer's view, never leaves the host root, and gives the chosen folder back as an item.
class SelectFolderDialog {
 public:
  SelectFolderDialog();
  ~SelectFolderDialog();
  SelectFolderDialog(const SelectFolderDialog&) = delete;
  SelectFolderDialog& operator=(const SelectFolderDialog&) = delete;

  // Plain texts ("&" is shown, not taken as a mnemonic); until set, the toolkit's own.
  std::string Title() const;
  void SetTitle(const std::string& title);
  std::string ActionButtonCaption() const;
  void SetActionButtonCaption(const std::string& caption);
  std::string CancelButtonCaption() const;
  void SetCancelButtonCaption(const std::string& caption);

  // The folder the dialog opens in; with none it opens in the user's home folder.
  std::optional<FolderItem> InitialDirectory() const { return initial_; }
  void SetInitialDirectory(const std::optional<FolderItem>& folder);

  // Shows the dialog modally through the modal seam; the chosen folder, or none when the dialog
  // was cancelled or the application quit.
  std::optional<FolderItem> ShowModal();

  // The folder the dialog shows now.
  FolderItem ShownDirectory() const;
  QFileDialog* Widget() const { return dialog_; }

 private:
  QFileDialog* dialog_;
  std::optional<std::string> action_;
  std::optional<std::string> cancel_;
  std::optional<FolderItem> initial_;
};

}  // namespace fw
