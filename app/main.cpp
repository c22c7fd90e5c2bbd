/*
 * Sets up the platform, then runs the single application with a callback that opens the main
 * window.
 */
#include "app/App.h"
#include "framework/ui/Platform.h"
#include "window/MorvexWindow.h"

int main(int, char** argv) {
  fw::Platform platform(argv[0]);
  App& app = App::Instance();
  return app.Run([] { MorvexWindow::Instance().Open(); });
}
