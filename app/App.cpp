#include "app/App.h"

#include "app/MenuBar1.h"
#include "library/Globals.h"

App& App::Instance() {
  if (auto* existing = dynamic_cast<App*>(fw::TheApplication())) return *existing;
  auto* app = new App();  // lives until the process ends; the framework holds it
  app->SetVersion(1, 0, 0);
  app->SetMenuBar(&MenuBar1::Instance());
  return *app;
}

void App::Event_Open() {
  GlobalsLm::LmAppInit();
  ViewConst::gIgnoreTranslocationError = true;
}
