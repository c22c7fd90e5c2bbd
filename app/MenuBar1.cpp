/*
 * Builds the installer's menu bar once: Instance makes one heap object on its first call, and its
 * constructor runs Constructor, which appends the File menu and then the Edit menu. Each of those
 * steps appends a top-level item first and only then looks it up by name with Child to add items
 * under it, so that order has to hold.
 */
#include "app/MenuBar1.h"

#include <memory>

MenuBar1& MenuBar1::Instance() {
  // The function-local static is set up once, on the first call, and every later call returns the
  // same object.
  static MenuBar1* bar = new MenuBar1();  // lives until the process ends
  return *bar;
}

MenuBar1::MenuBar1() { Constructor(); }

void MenuBar1::Constructor() {
  Untitled0();
  Untitled1();
}

void MenuBar1::Untitled0() {
  Append(std::make_unique<fw::MenuItem>("FileMenu", "&File"));
  Child("FileMenu")->Append(std::make_unique<fw::QuitMenuItem>("FileQuit", "&Quit", "Cmd+Q"));
}

void MenuBar1::Untitled1() {
  Append(std::make_unique<fw::MenuItem>("EditMenu", "&Edit"));
  // The Edit menu is looked up once, after it has been appended, and the items below are added to
  // it in the order written.
  fw::MenuItem* edit = Child("EditMenu");
  edit->Append(std::make_unique<fw::MenuItem>("EditUndo", "&Undo", "Cmd+Z"));
  edit->Append(std::make_unique<fw::MenuItem>("UntitledMenu1", "-"));
  edit->Append(std::make_unique<fw::MenuItem>("EditCut", "Cu&t", "Cmd+X"));
  edit->Append(std::make_unique<fw::MenuItem>("EditCopy", "&Copy", "Cmd+C"));
  edit->Append(std::make_unique<fw::MenuItem>("EditPaste", "&Paste", "Cmd+V"));
  edit->Append(std::make_unique<fw::MenuItem>("EditClear", "&Delete"));
  edit->Append(std::make_unique<fw::MenuItem>("UntitledMenu0", "-"));
  edit->Append(std::make_unique<fw::MenuItem>("EditSelectAll", "Select &All", "Cmd+A"));
}
