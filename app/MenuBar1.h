#pragma once
#include "framework/ui/MenuBar.h"

// The installer's one menu bar: File with Quit, Edit with the standard edit commands.
class MenuBar1 : public fw::MenuBar {
 public:
  // The shared bar of the application and the main window, made on first use.
  static MenuBar1& Instance();

 private:
  MenuBar1();
  void Constructor();
  void Untitled0();
  void Untitled1();
};
