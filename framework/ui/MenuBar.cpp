#include "framework/ui/MenuBar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include "framework/ui/Application.h"

namespace fw {
namespace {

QKeySequence ToKeySequence(const std::string& shortcut) {
  // "Cmd+Q" on the Mac is Ctrl+Q here.
  QString text = QString::fromStdString(shortcut);
  text.replace("Cmd+", "Ctrl+");
  return QKeySequence(text);
}

// A standard edit command on the focused widget when it has that command (a text field or
// area); on a button or anything else nothing happens, and nothing is said. Read-only text keeps
// its text.
void SendToFocus(const char* slot, bool changesText) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus->metaObject()->indexOfSlot(QByteArray(slot) + "()") < 0) return;
  if (changesText && focus->property("readOnly").toBool()) return;
  QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
}

// Delete removes the selection and nothing else; the text widgets have no common slot for it.
void DeleteFocusedSelection() {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus->property("readOnly").toBool()) return;
  if (auto* field = qobject_cast<QLineEdit*>(focus)) {
    if (field->hasSelectedText()) field->del();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
    plain->textCursor().removeSelectedText();
  } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
    rich->textCursor().removeSelectedText();
  }
}

}  // namespace

MenuItem::MenuItem(std::string name, std::string caption, std::string shortcut)
    : name_(std::move(name)), caption_(std::move(caption)), shortcut_(std::move(shortcut)) {}

MenuItem::~MenuItem() { delete action_; }

void MenuItem::Append(std::unique_ptr<MenuItem> item) { items_.push_back(std::move(item)); }

MenuItem* MenuItem::Find(const std::string& name) {
  if (name_ == name) return this;
  for (auto& item : items_)
    if (MenuItem* found = item->Find(name)) return found;
  return nullptr;
}

QAction* MenuItem::Action() {
  if (action_ == nullptr) {
    action_ = new QAction(QString::fromStdString(caption_));
    action_->setObjectName(QString::fromStdString(name_));
    action_->setSeparator(IsSeparator());
    if (!shortcut_.empty()) action_->setShortcut(ToKeySequence(shortcut_));
    QObject::connect(action_, &QAction::triggered, [this] { Trigger(); });
  }
  return action_;
}

void MenuItem::Trigger() {
  if (name_ == "EditUndo") SendToFocus("undo", true);
  if (name_ == "EditCut") SendToFocus("cut", true);
  if (name_ == "EditCopy") SendToFocus("copy", false);
  if (name_ == "EditPaste") SendToFocus("paste", true);
  if (name_ == "EditClear") DeleteFocusedSelection();
  if (name_ == "EditSelectAll") SendToFocus("selectAll", false);
}

void QuitMenuItem::Trigger() { Quit(0); }

MenuItem* MenuBar::Child(const std::string& name) {
  for (auto& menu : menus_)
    if (MenuItem* found = menu->Find(name)) return found;
  return nullptr;
}

std::vector<MenuItem*> MenuBar::Commands() {
  std::vector<MenuItem*> commands;
  for (auto& menu : menus_)
    for (auto& item : menu->Items())
      if (!item->IsSeparator()) commands.push_back(item.get());
  return commands;
}

}  // namespace fw
