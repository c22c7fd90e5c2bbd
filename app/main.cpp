#include "app/App.h"
#include "framework/Platform.h"
#include "window/MorvexWindow.h"

int main(int argc, char** argv) {
  fw::Platform platform(argc, argv);
  App& app = App::Instance();
  return app.Run([] { MorvexWindow::Instance().Open(); });
}
