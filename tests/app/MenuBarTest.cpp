/*
 * Tests the application's single menu bar. It checks that the application and the main window
 * share the bar, and that the File and Edit menus hold their items in order with captions and
 * shortcuts. It checks that Edit commands act on whichever text widget has focus, for line edits,
 * plain text areas and rich text areas alike. With nothing to act on, the commands must log
 * nothing, and the quit item must request a quit with code zero. Every command is fired by finding
 * its item on the bar by name and triggering its action.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/MenuBar1.h"
#include "framework/ui/Application.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/Window.h"
#include "window/MorvexWindow.h"

namespace {

TEST(MenuBar, OneSharedBarForTheApplicationAndTheWindow) {
  App& app = App::Instance();
  MorvexWindow& window = MorvexWindow::Instance();
  EXPECT_EQ(app.GetMenuBar(), &MenuBar1::Instance());
  EXPECT_EQ(window.GetMenuBar(), &MenuBar1::Instance());
}

TEST(MenuBar, MenusAndItemsInOrder) {
  App::Instance();  // as in the program, the application (and its bar) exists before the window
  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
  };
  const Item file[] = {{"FileQuit", "&Quit", "Cmd+Q"}};
  // Separators are items captioned "-" with no shortcut, and their names count down in menu order:
  // UntitledMenu1 comes before UntitledMenu0.
  const Item edit[] = {{"EditUndo", "&Undo", "Cmd+Z"},     {"UntitledMenu1", "-", ""},
                       {"EditCut", "Cu&t", "Cmd+X"},       {"EditCopy", "&Copy", "Cmd+C"},
                       {"EditPaste", "&Paste", "Cmd+V"},   {"EditClear", "&Delete", ""},
                       {"UntitledMenu0", "-", ""},         {"EditSelectAll", "Select &All", "Cmd+A"}};
  const auto& menus = MenuBar1::Instance().Menus();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0]->Name(), "FileMenu");
  EXPECT_EQ(menus[0]->Caption(), "&File");
  EXPECT_EQ(menus[1]->Name(), "EditMenu");
  EXPECT_EQ(menus[1]->Caption(), "&Edit");
  // Compares a menu's items by position with a table of expected items; a failed size assertion
  // returns only from this lambda, so the other menu is still checked.
  auto check = [](const fw::MenuItem& menu, const auto& expected) {
    ASSERT_EQ(menu.Items().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
      SCOPED_TRACE(expected[i].name);
      EXPECT_EQ(menu.Items()[i]->Name(), expected[i].name);
      EXPECT_EQ(menu.Items()[i]->Caption(), expected[i].caption);
      EXPECT_EQ(menu.Items()[i]->Shortcut(), expected[i].shortcut);
    }
  };
  check(*menus[0], file);
  check(*menus[1], edit);
  EXPECT_NE(MorvexWindow::Instance().FileQuit(), nullptr);
  // Delete has no key sequence at all, which matches the empty shortcut in the table.
  EXPECT_EQ(MorvexWindow::Instance().EditClear()->Action()->shortcut(), QKeySequence());
}

// A window with one text widget of the kind a test asks for, focused, as the Edit menu finds it.
class TextWindow : public fw::Window {
 public:
  // The button is added before the text widget so a test can later move focus off the text;
  // waiting until the window is active lets setFocus take effect before any command runs.
  explicit TextWindow(QWidget* (*make)(QWidget* parent)) {
    SetSize(300, 120);
    AddControl<fw::PushButton>("Button").SetCaption("Button");
    text = make(Widget());
    text->setGeometry(10, 40, 280, 60);
    Widget()->show();
    Widget()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Widget()));
  }
  QWidget* text;
};

// The three kinds of text widget the Edit menu serves, behind one face for the test.
struct TextKind {
  const char* name;
  // Makes the widget as a child of the given parent.
  QWidget* (*make)(QWidget* parent);
  // Reads back the widget's plain text.
  std::string (*text)(QWidget*);
  // Replaces the text and selects from selectFrom up to selectTo, counted in characters.
  void (*set)(QWidget*, const std::string& text, int selectFrom, int selectTo);
};

// Selects by placing the cursor at from, then moving it to to while keeping the anchor; for
// example, 4 and 8 in "one two three" select "two ".
template <class Edit>
void SetArea(QWidget* widget, const std::string& text, int from, int to) {
  auto* area = static_cast<Edit*>(widget);
  area->setPlainText(QString::fromStdString(text));
  QTextCursor cursor = area->textCursor();
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  area->setTextCursor(cursor);
}

const TextKind kTextKinds[] = {
    {"text field", [](QWidget* parent) -> QWidget* { return new QLineEdit(parent); },
     [](QWidget* w) { return static_cast<QLineEdit*>(w)->text().toStdString(); },
     [](QWidget* w, const std::string& text, int from, int to) {
       auto* field = static_cast<QLineEdit*>(w);
       field->setText(QString::fromStdString(text));
       // setSelection takes a start and a length, so 4 to 8 becomes start 4 with length 4.
       field->setSelection(from, to - from);
     }},
    {"plain text area", [](QWidget* parent) -> QWidget* { return new QPlainTextEdit(parent); },
     [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString(); }, SetArea<QPlainTextEdit>},
    {"rich text area", [](QWidget* parent) -> QWidget* { return new QTextEdit(parent); },
     [](QWidget* w) { return static_cast<QTextEdit*>(w)->toPlainText().toStdString(); }, SetArea<QTextEdit>},
};

// Fires the named item found on the bar by triggering its action directly.
void Choose(const std::string& item) { MenuBar1::Instance().Child(item)->Action()->trigger(); }

TEST(MenuBar, EditCommandsActOnTheFocusedText) {
  struct Case {
    const char* name;
    bool readOnly;
    int selectFrom, selectTo;  // in "one two three"
    std::vector<std::string> items;
    const char* expected;
  };
  // Cutting "two " leaves "one three", and each paste then inserts it at the cursor: the first
  // gives back "one two three" and the second gives "one two two three".
  const Case cases[] = {
      {"Delete removes the selection", false, 4, 8, {"EditClear"}, "one three"},
      {"Delete without a selection does nothing", false, 4, 4, {"EditClear"}, "one two three"},
      {"Select All, then Delete", false, 4, 4, {"EditSelectAll", "EditClear"}, ""},
      {"Undo takes a Delete back", false, 4, 8, {"EditClear", "EditUndo"}, "one two three"},
      {"Cut, then Paste twice", false, 4, 8, {"EditCut", "EditPaste", "EditPaste"}, "one two two three"},
      {"Copy, then Paste over the selection", false, 0, 4, {"EditCopy", "EditPaste"}, "one two three"},
      {"a read-only text keeps its text", true, 4, 8, {"EditCut", "EditClear", "EditPaste", "EditUndo"},
       "one two three"},
  };
  // Every case meets every widget kind, each in a fresh window, so no selection or undo history
  // carries over from the previous run.
  for (const auto& kind : kTextKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      TextWindow window(kind.make);
      kind.set(window.text, "one two three", c.selectFrom, c.selectTo);
      // readOnly is set through the property system because the three widget classes share that
      // property name but have no common setter.
      window.text->setProperty("readOnly", c.readOnly);
      window.text->setFocus();
      // Stops this case if focus did not land on the text, since the commands act only on the
      // focused widget.
      ASSERT_EQ(QApplication::focusWidget(), window.text);
      for (const auto& item : c.items) Choose(item);
      EXPECT_EQ(kind.text(window.text), c.expected);
    }
  }
}

TEST(MenuBar, EditCommandsWithNothingToActOnDoNothingSilently) {
  // The vector is static so the capture-free handler, which must convert to a function pointer,
  // can reach it; clearing it keeps repeated runs independent.
  static std::vector<std::string> messages;
  messages.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) { messages.push_back(message.toStdString()); });
  {
    TextWindow window([](QWidget* parent) -> QWidget* { return new QLineEdit(parent); });
    QWidget* button = window.ControlByName("Button")->Widget();
    // The button has focus, and no Edit command applies to a button; its caption must come through
    // unchanged.
    button->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button);
    for (const char* item : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) Choose(item);
    EXPECT_EQ(window.ControlAs<fw::PushButton>("Button").Caption(), "Button");
  }
  // The same commands run again after the window has been destroyed at the end of the block above.
  for (const char* item : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) Choose(item);
  qInstallMessageHandler(previous);
  // Any message Qt logged in between, of any type, fails the test.
  EXPECT_EQ(messages, std::vector<std::string>{});
}

TEST(MenuBar, CtrlQQuitsWithStatusZero) {
  App::Instance();
  MorvexWindow& window = MorvexWindow::Instance();
  // The item's shortcut text reads "Cmd+Q", while its action's key sequence is compared here with
  // Ctrl+Q.
  EXPECT_EQ(window.FileQuit()->Action()->shortcut(), QKeySequence("Ctrl+Q"));
  window.FileQuit()->Action()->trigger();
  // The test goes on after the trigger, so quitting only records a request and a code, which the
  // framework reports here.
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
}

}  // namespace
