#pragma once
#include <memory>

#include "framework/ui/Application.h"
#include "help/LmHelp.h"

// The application object: its Open handler prepares the library before any window opens.
class App : public fw::Application {
 public:
  // The single application object, made (with its menu bar) on first use.
  static App& Instance();

  void Event_Open() override;
  void ResetWrappedApp() {}

  // The help-viewer client for an application that ships the viewer; the installer sets none.
  std::unique_ptr<LmHelp> fHelp;
};
