/*
 * Drives the application's modal windows from a test. A ScriptedUser installs itself as both
 * drivers of fw::ModalSeam, which calls it with `first` set when a modal comes up and again while
 * the modal stays. Each call records what the modal showed and runs the next queued answer, a
 * window step or a folder-dialog step, on the real Qt widgets through the free functions here. A
 * step that cannot act reports a test failure and hides or rejects the modal so that its loop
 * ends. The destructor checks that every answer was used and puts the failing drivers back.
 */
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <filesystem>

#include "framework/base/HostRoot.h"
#include "framework/ui/ModalSeam.h"
#include "framework/ui/PushButton.h"

namespace testsupport {

bool SeenModal::Shows(const std::string& text) const {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Only visible controls with a text count, in the order Controls() gives them; these texts are
// what SeenModal::Shows searches.
SeenModal Describe(const fw::Window& window) {
  SeenModal seen{window.Title(), {}};
  for (const auto& control : window.Controls())
    if (control->Visible() && !control->Text().empty()) seen.texts.push_back(control->Text());
  return seen;
}

// The two button captions take the place of control texts, and the folder shown at that moment
// fills the folder entry.
SeenModal Describe(const fw::SelectFolderDialog& dialog) {
  return {dialog.Title(),
          {dialog.ActionButtonCaption(), dialog.CancelButtonCaption()},
          dialog.ShownDirectory().NativePath()};
}

namespace {
// Builds a one-line account for failure messages: for example title "Quit", "OK", "Cancel" for a
// window with two captioned buttons.
std::string Summary(const SeenModal& seen) {
  std::string text = "title \"" + seen.title + "\"";
  for (const auto& t : seen.texts) text += ", \"" + t + "\"";
  if (!seen.folder.empty()) text += " in folder \"" + seen.folder + "\"";
  return text;
}

// Finds the button box by its object name and returns its first button with `role`; it returns
// null when the box is missing, when no button has that role, or when that button is not a
// QPushButton.
QPushButton* FolderDialogButton(const fw::SelectFolderDialog& dialog, QDialogButtonBox::ButtonRole role) {
  auto* box = dialog.Widget()->findChild<QDialogButtonBox*>("buttonBox");
  if (box == nullptr) return nullptr;
  for (QAbstractButton* button : box->buttons())
    if (box->buttonRole(button) == role) return qobject_cast<QPushButton*>(button);
  return nullptr;
}
}  // namespace

void PickFolderIn(fw::SelectFolderDialog& dialog, const std::string& systemPath) {
  // A folder that is not there would bring up the dialog's own warning, which no one answers.
  const std::filesystem::path host = fw::HostRoot::ToHost(systemPath);
  // Both widgets are found by object name; if any of the three checks fails, the dialog is
  // rejected so the modal ends instead of waiting for a person.
  auto* edit = dialog.Widget()->findChild<QLineEdit*>("fileNameEdit");
  QPushButton* choose = FolderDialogButton(dialog, QDialogButtonBox::AcceptRole);
  if (!std::filesystem::is_directory(host) || edit == nullptr || choose == nullptr) {
    ADD_FAILURE() << "cannot choose the folder \"" << systemPath << "\" in " << Summary(Describe(dialog));
    dialog.Widget()->reject();
    return;
  }
  // Set, not typed: typing opens the completion list, which would take the click.
  edit->setText(QString::fromStdString(host.string()));
  // The button can stay disabled after the text is set, and a click on it would then leave the
  // dialog open.
  if (!choose->isEnabled()) {
    ADD_FAILURE() << "the action button is disabled for \"" << systemPath << "\"";
    dialog.Widget()->reject();
    return;
  }
  QTest::mouseClick(choose, Qt::LeftButton);
}

// Rejects the dialog itself when no cancel button is found, so the failure still ends the modal.
void CancelFolderDialog(fw::SelectFolderDialog& dialog) {
  QPushButton* cancel = FolderDialogButton(dialog, QDialogButtonBox::RejectRole);
  if (cancel == nullptr) {
    ADD_FAILURE() << "no cancel button in " << Summary(Describe(dialog));
    dialog.Widget()->reject();
    return;
  }
  QTest::mouseClick(cancel, Qt::LeftButton);
}

// `index` goes to ControlByName unchanged. A missing control, a control whose widget is not a
// button, or a hidden or disabled one fails the test and hides the window so its modal loop
// returns.
void PressControl(fw::Window& window, const std::string& control, int index) {
  fw::Control* target = window.ControlByName(control, index);
  auto* button = target == nullptr ? nullptr : qobject_cast<QAbstractButton*>(target->Widget());
  if (button == nullptr || !target->Visible() || !target->Enabled()) {
    ADD_FAILURE() << "cannot press \"" << control << "\" on the modal with " << Summary(Describe(window));
    window.Hide();
    return;
  }
  // A radio button or check box reacts only to a click on its mark or its caption; its mark
  // sits at the left, centred in height.
  const bool pushButton = qobject_cast<QPushButton*>(button) != nullptr;
  // For example, a check box 20 pixels high is clicked at (6, 10), while a push button is clicked
  // at the centre of its rectangle.
  const QPoint at = pushButton ? button->rect().center() : QPoint(6, button->height() / 2);
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// keyClicks sends the text key by key straight to the control's widget; a missing, hidden or
// disabled control fails the test in the same way as in PressControl.
void TypeInto(fw::Window& window, const std::string& control, const std::string& text) {
  fw::Control* target = window.ControlByName(control);
  if (target == nullptr || !target->Visible() || !target->Enabled()) {
    ADD_FAILURE() << "cannot type into \"" << control << "\"";
    window.Hide();
    return;
  }
  QTest::keyClicks(target->Widget(), QString::fromStdString(text));
}

void PressKey(fw::Window& window, int qtKey) { QTest::keyClick(window.Widget(), static_cast<Qt::Key>(qtKey)); }

void TypeKey(fw::Window& window, int qtKey, int qtModifiers) {
  QDialog* dialog = window.Widget();
  // Activation comes first and its events are processed so that focusWidget reflects the window
  // made active; a window with no focused control gets the key itself.
  if (!dialog->isActiveWindow()) {
    dialog->activateWindow();
    QCoreApplication::processEvents();
  }
  QWidget* focus = dialog->focusWidget();
  QTest::keyClick(focus != nullptr ? focus : dialog, static_cast<Qt::Key>(qtKey),
                  static_cast<Qt::KeyboardModifiers>(qtModifiers));
}

void CloseByWindowManager(fw::Window& window) {
  // The close request reaches the toolkit's window, as one from the window manager does.
  QCloseEvent close;
  QCoreApplication::sendEvent(window.Widget()->windowHandle(), &close);
}

void HoldKey(int qtKey, bool held) {
  // Sent to the application object, so its event filters see the key whatever widget has the
  // focus; no modifier is held.
  QKeyEvent event(held ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

ScriptedUser::ScriptedUser() {
  // The lambdas capture `this`, which is why the destructor must replace both drivers before the
  // object goes.
  fw::ModalSeam::SetDriver([this](fw::Window& window, bool first) { return AnswerWindow(window, first); });
  fw::ModalSeam::SetFolderDriver(
      [this](fw::SelectFolderDialog& dialog, bool first) { return AnswerFolderDialog(dialog, first); });
}

ScriptedUser::~ScriptedUser() {
  EXPECT_EQ(StepsLeft(), 0u) << "scripted answers left over: fewer modals came than expected";
  // Reinstalls the failing drivers so the seam keeps no driver that points at this destroyed
  // object.
  FailOnEveryModal();
}

ScriptedUser& ScriptedUser::Then(Step step) {
  // Each answer fills exactly one of its two callables and leaves the other empty, which is how
  // AnswerWindow and AnswerFolderDialog spot a step meant for the other kind of modal.
  steps_.push_back({std::move(step), {}});
  return *this;
}

ScriptedUser& ScriptedUser::ThenInFolderDialog(FolderStep step) {
  steps_.push_back({{}, std::move(step)});
  return *this;
}

ScriptedUser& ScriptedUser::PickFolder(const std::string& systemPath) {
  // The path is captured by value, because the step runs later, when the seam calls.
  return ThenInFolderDialog([systemPath](fw::SelectFolderDialog& d) { PickFolderIn(d, systemPath); });
}

ScriptedUser& ScriptedUser::CancelFolder() { return ThenInFolderDialog(CancelFolderDialog); }

ScriptedUser& ScriptedUser::Press(const std::string& control, int index) {
  return Then([control, index](fw::Window& w) { PressControl(w, control, index); });
}

ScriptedUser& ScriptedUser::Type(const std::string& control, const std::string& text) {
  return Then([control, text](fw::Window& w) { TypeInto(w, control, text); });
}

ScriptedUser& ScriptedUser::Return() {
  return Then([](fw::Window& w) { TypeKey(w, Qt::Key_Return); });
}

ScriptedUser& ScriptedUser::Escape() {
  return Then([](fw::Window& w) { TypeKey(w, Qt::Key_Escape); });
}

ScriptedUser& ScriptedUser::QuitKeys() {
  return Then([](fw::Window& w) { TypeKey(w, Qt::Key_Q, Qt::ControlModifier); });
}

ScriptedUser& ScriptedUser::CloseWindow() { return Then(CloseByWindowManager); }

// Any other word is taken as a control name: Act("OK") is Press("OK") with the default index.
ScriptedUser& ScriptedUser::Act(const std::string& act) {
  if (act == "Return") return Return();
  if (act == "Escape") return Escape();
  if (act == "Close") return CloseWindow();
  if (act == "Ctrl+Q") return QuitKeys();
  return Press(act);
}

ScriptedUser& ScriptedUser::Wait(Step onShow) {
  // The step marks the window as waited for. AnswerWindow then pumps events for that window
  // instead of taking further steps, until another modal appears.
  return Then([this, onShow](fw::Window& w) {
    waitingFor_ = &w;
    if (onShow) onShow(w);
  });
}

// A first call records the modal and ends any wait. Later calls for a waited window only block for
// events; for any other window they take the next step, so several steps can act in turn on one
// window that stays up.
bool ScriptedUser::AnswerWindow(fw::Window& window, bool first) {
  if (first) {
    seen_.push_back(Describe(window));
    waitingFor_ = nullptr;
  } else if (waitingFor_ == &window) {
    // Sleeps until the next event instead of spinning; the seam asks again afterwards.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
  }
  // Running out of steps, or meeting a folder step where a window step is due, fails the test and
  // returns false without acting on the modal.
  if (next_ >= steps_.size() || !steps_[next_].window) {
    ADD_FAILURE() << "no scripted answer for the modal with " << Summary(Describe(window));
    return false;
  }
  // next_ advances before the step runs, so a step that opens another modal leaves the following
  // answer to that modal.
  steps_[next_++].window(window);
  return true;
}

// Folder dialogs have no wait: every call, first or not, takes the next answer, and that answer
// must be a folder step.
bool ScriptedUser::AnswerFolderDialog(fw::SelectFolderDialog& dialog, bool first) {
  if (first) {
    seen_.push_back(Describe(dialog));
    waitingFor_ = nullptr;
  }
  if (next_ >= steps_.size() || !steps_[next_].folder) {
    ADD_FAILURE() << "no scripted answer for the folder dialog with " << Summary(Describe(dialog));
    return false;
  }
  steps_[next_++].folder(dialog);
  return true;
}

// Replaces both drivers with ones that fail on any modal and return false, dropping any
// ScriptedUser pointer the seam held.
void FailOnEveryModal() {
  fw::ModalSeam::SetDriver([](fw::Window& window, bool) {
    ADD_FAILURE() << "unexpected modal with " << Summary(Describe(window));
    return false;
  });
  fw::ModalSeam::SetFolderDriver([](fw::SelectFolderDialog& dialog, bool) {
    ADD_FAILURE() << "unexpected folder dialog with " << Summary(Describe(dialog));
    return false;
  });
}

}  // namespace testsupport
