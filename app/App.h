#pragma once
#include "framework/Application.h"

// The application object: its Open handler prepares the library before any window opens.
class App : public fw::Application {
 public:
  // The single application object, made (with its menu bar) on first use.
  static App& Instance();

  void Event_Open() override;
  void ResetWrappedApp() {}
};
