/*
 * Runs a window or a folder dialog modally in a nested event loop that tests can script. A driver,
 * set through SetDriver or SetFolderDriver, is called once per loop turn while the window or
 * dialog stays visible. When it answers false, the window is hidden or the dialog rejected. A quit
 * request stops both the driving and the run.
 */
#include "framework/ui/ModalSeam.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include "framework/ui/Application.h"
#include "framework/ui/SelectFolderDialog.h"
#include "framework/ui/Window.h"

namespace fw {
namespace {

ModalSeam::Driver& CurrentDriver() {
  static ModalSeam::Driver driver;
  return driver;
}

// The first argument is true only on the turn RunModal queues. Requeueing with a zero timer lets
// the loop handle what the driver did before the next turn; the timer's context is the loop, so a
// pending turn is dropped once the loop is gone.
void DriveStep(Window& window, QEventLoop& loop, bool first) {
  if (!window.Visible() || QuitRequested()) return;
  if (!CurrentDriver()(window, first)) {
    window.Hide();
    return;
  }
  if (window.Visible()) QTimer::singleShot(0, &loop, [&window, &loop] { DriveStep(window, loop, false); });
}

ModalSeam::FolderDriver& CurrentFolderDriver() {
  static ModalSeam::FolderDriver driver;
  return driver;
}

void DriveFolderStep(SelectFolderDialog& dialog, QEventLoop& loop, bool first) {
  QFileDialog* widget = dialog.Widget();
  if (!widget->isVisible() || QuitRequested()) return;
  if (!CurrentFolderDriver()(dialog, first)) {
    widget->reject();
    return;
  }
  if (widget->isVisible()) QTimer::singleShot(0, &loop, [&dialog, &loop] { DriveFolderStep(dialog, loop, false); });
}

}  // namespace

void ModalSeam::SetDriver(Driver driver) { CurrentDriver() = std::move(driver); }

void ModalSeam::RunModal(Window& window) {
  if (QuitRequested()) return;
  QDialog* dialog = window.Widget();
  dialog->setWindowModality(Qt::ApplicationModal);
  window.visible_ = true;
  if (window.IsOpen()) {
    window.ApplyVisibility();
  } else {
    window.Open();
  }
  // Showing can fail to leave the window visible, or a quit may have come meanwhile; then no loop
  // is entered.
  if (!window.Visible() || QuitRequested()) return;
  dialog->raise();
  dialog->activateWindow();

  QEventLoop loop;
  // The window's previous loop is saved here and restored after exec, so nested runs of the same
  // window unwind in order.
  QEventLoop* outer = window.modalLoop_;
  window.modalLoop_ = &loop;
  if (CurrentDriver()) QTimer::singleShot(0, &loop, [&window, &loop] { DriveStep(window, loop, true); });
  detail::EnterLoop(&loop);
  loop.exec();
  detail::LeaveLoop(&loop);
  window.modalLoop_ = outer;
  dialog->setWindowModality(Qt::NonModal);
}

void ModalSeam::SetFolderDriver(FolderDriver driver) { CurrentFolderDriver() = std::move(driver); }

void ModalSeam::RunFolderDialog(SelectFolderDialog& dialog) {
  if (QuitRequested()) return;
  QFileDialog* widget = dialog.Widget();
  widget->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  // finished is emitted on accept and on reject alike, so either ends the loop.
  QObject::connect(widget, &QDialog::finished, &loop, &QEventLoop::quit);
  widget->show();
  widget->raise();
  widget->activateWindow();
  if (CurrentFolderDriver()) QTimer::singleShot(0, &loop, [&dialog, &loop] { DriveFolderStep(dialog, loop, true); });
  detail::EnterLoop(&loop);
  loop.exec();
  detail::LeaveLoop(&loop);
  // A quit ends the loop with the dialog still up: it counts as cancelled.
  if (widget->isVisible()) widget->reject();
}

}  // namespace fw
