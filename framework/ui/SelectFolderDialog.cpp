/*
 * Wraps the toolkit's non-native, folder-only file dialog and keeps it inside the host root: a
 * folder entered outside the root is swapped for the root, and an accept outside it only beeps.
 * Captions are stored as given and passed to the toolkit with "&" doubled, so reading one back
 * gives the plain text. ShowModal resets the result, runs the dialog through the modal seam, and
 * maps an accepted host path back into a folder item through the host root.
 */
#include "framework/ui/SelectFolderDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include "framework/base/HostRoot.h"
#include "framework/files/SpecialFolder.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/ModalSeam.h"
#include "framework/ui/ShownText.h"

namespace fw {
namespace {

QString HostRootText() { return QString::fromStdString(HostRoot::Get().string()); }

QString HostPathOf(const FolderItem& item) { return QString::fromStdString(item.FsPath().string()); }

// Whether the installer's view reaches a place on this machine: the host root or below it.
bool InsideHostRoot(const QString& hostPath) {
  // Both paths are cleaned, so "/root/../etc" is compared as "/etc"; the appended '/' keeps
  // "/rootx" from passing as inside "/root". A root of "/" lets every path in.
  const QString path = QDir::cleanPath(hostPath);
  const QString root = QDir::cleanPath(HostRootText());
  return root == "/" || path == root || path.startsWith(root + '/');
}

// The toolkit's dialog kept inside the host root: a folder outside it is neither shown nor chosen.
class FolderDialogWidget : public QFileDialog {
 public:
  FolderDialogWidget() {
    setOption(DontUseNativeDialog);
    setFileMode(Directory);
    setOption(ShowDirsOnly);
    setSidebarUrls({QUrl::fromLocalFile(HostRootText()), QUrl::fromLocalFile(HostPathOf(SpecialFolder::UserHome()))});
    // Browsing never rests outside the host root: any folder entered there is replaced by the root
    // itself.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
      if (!InsideHostRoot(folder)) setDirectory(HostRootText());
    });
  }

 protected:
  void accept() override {
    const QStringList chosen = selectedFiles();
    // With no selection or one outside the root the dialog stays open, so the person can choose
    // again.
    if (chosen.isEmpty() || !InsideHostRoot(chosen.first())) {
      Beep();
      return;
    }
    QFileDialog::accept();
  }
};

// A toolkit caption as a person reads it: "&x" shows "x", "&&" shows "&".
std::string PlainCaption(const QString& text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The character after an '&' is kept as it is: "&&x" becomes "&x" and "&Open" becomes "Open";
    // a lone '&' at the end is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain.toStdString();
}

QString ToolkitCaption(const std::string& caption) { return ShownText(caption).replace('&', "&&"); }

}  // namespace

SelectFolderDialog::SelectFolderDialog() : dialog_(new FolderDialogWidget) { SetInitialDirectory(std::nullopt); }

SelectFolderDialog::~SelectFolderDialog() { delete dialog_; }

std::string SelectFolderDialog::Title() const { return dialog_->windowTitle().toStdString(); }

void SelectFolderDialog::SetTitle(const std::string& title) { dialog_->setWindowTitle(ShownText(title)); }

std::string SelectFolderDialog::ActionButtonCaption() const {
  // Until a caption is set, the toolkit's own label is read back with its mnemonic marks removed.
  return action_ ? *action_ : PlainCaption(dialog_->labelText(QFileDialog::Accept));
}

void SelectFolderDialog::SetActionButtonCaption(const std::string& caption) {
  action_ = caption;
  dialog_->setLabelText(QFileDialog::Accept, ToolkitCaption(caption));
}

std::string SelectFolderDialog::CancelButtonCaption() const {
  return cancel_ ? *cancel_ : PlainCaption(dialog_->labelText(QFileDialog::Reject));
}

void SelectFolderDialog::SetCancelButtonCaption(const std::string& caption) {
  cancel_ = caption;
  dialog_->setLabelText(QFileDialog::Reject, ToolkitCaption(caption));
}

void SelectFolderDialog::SetInitialDirectory(const std::optional<FolderItem>& folder) {
  initial_ = folder;
  // The toolkit shows its working folder for one that is not there: the nearest one that is.
  std::optional<FolderItem> shown = folder.value_or(SpecialFolder::UserHome());
  while (!shown->Directory() && shown->Parent()) shown = shown->Parent();
  dialog_->setDirectory(HostPathOf(*shown));
}

std::optional<FolderItem> SelectFolderDialog::ShowModal() {
  // Resetting the result first means that a showing ended without an accept, for example by
  // quitting, reads as cancelled rather than as an earlier showing's outcome.
  dialog_->setResult(QDialog::Rejected);
  ModalSeam::RunFolderDialog(*this);
  const QStringList chosen = dialog_->selectedFiles();
  // Any result other than an accepted, non-empty selection inside the host root gives no folder.
  if (dialog_->result() != QDialog::Accepted || chosen.isEmpty() || !InsideHostRoot(chosen.first()))
    return std::nullopt;
  // The cleaned host path is mapped back into the installer's view before it becomes an item.
  return FolderItem(HostRoot::FromHost(QDir::cleanPath(chosen.first()).toStdString()));
}

FolderItem SelectFolderDialog::ShownDirectory() const {
  return FolderItem(HostRoot::FromHost(dialog_->directory().absolutePath().toStdString()));
}

}  // namespace fw
