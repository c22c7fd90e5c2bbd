/*
 * Builds menus as a tree of MenuItem, each owning its children and, once asked for, one QAction
 * whose triggered signal calls the item's Trigger. The base Trigger passes the standard edit
 * commands to the focused widget by slot name, and QuitMenuItem's Trigger quits with code 0.
 * MenuBar looks items up by name across its menus and lists their commands.
 */
#include "framework/MenuBar.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

#include "framework/Application.h"

namespace fw {
namespace {

QKeySequence ToKeySequence(const std::string& shortcut) {
  // "Cmd+Q" on the Mac is Ctrl+Q here.
  QString text = QString::fromStdString(shortcut);
  // Every occurrence is replaced, so "Cmd+Shift+S" becomes "Ctrl+Shift+S".
  text.replace("Cmd+", "Ctrl+");
  return QKeySequence(text);
}

// The standard edit commands act on the focused text control when it has them.
void SendToFocus(const char* slot) {
  // With no focused widget nothing happens; a widget without the named slot makes invokeMethod
  // fail, and the command is dropped.
  if (QWidget* focus = QApplication::focusWidget())
    QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
}

}  // namespace

MenuItem::MenuItem(std::string name, std::string caption, std::string shortcut)
    : name_(std::move(name)), caption_(std::move(caption)), shortcut_(std::move(shortcut)) {}

MenuItem::~MenuItem() { delete action_; }

void MenuItem::Append(std::unique_ptr<MenuItem> item) { items_.push_back(std::move(item)); }

MenuItem* MenuItem::Find(const std::string& name) {
  // Depth-first, the item before its children, so under repeated names the first in that order
  // wins.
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
    // Capturing this holds because the destructor deletes the action, and with it the connection.
    QObject::connect(action_, &QAction::triggered, [this] { Trigger(); });
  }
  return action_;
}

void MenuItem::Trigger() {
  if (name_ == "EditUndo") SendToFocus("undo");
  if (name_ == "EditCut") SendToFocus("cut");
  if (name_ == "EditCopy") SendToFocus("copy");
  if (name_ == "EditPaste") SendToFocus("paste");
  if (name_ == "EditClear") SendToFocus("del");
  if (name_ == "EditSelectAll") SendToFocus("selectAll");
}

void QuitMenuItem::Trigger() { Quit(0); }

MenuItem* MenuBar::Child(const std::string& name) {
  for (auto& menu : menus_)
    if (MenuItem* found = menu->Find(name)) return found;
  return nullptr;
}

std::vector<MenuItem*> MenuBar::Commands() {
  std::vector<MenuItem*> commands;
  // Only each menu's direct items are listed, not the menus themselves or deeper items.
  for (auto& menu : menus_)
    for (auto& item : menu->Items())
      if (!item->IsSeparator()) commands.push_back(item.get());
  return commands;
}

}  // namespace fw
