#include "framework/ui/Platform.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "framework/base/HostRoot.h"
#include "framework/net/HTTPSocket.h"
#include "framework/ui/GraphicalDisplay.h"
#include "framework/ui/ImplicitInstance.h"
#include "framework/ui/Keyboard.h"

namespace fw {

Platform::Platform(const char* programName) : programName_(programName != nullptr ? programName : "") {
  argv_[0] = programName_.data();
  DisplayCheck display = CheckDisplay(CurrentDisplaySession());
  if (display.missing) {
    std::fprintf(stderr, "%s: %s\n", std::filesystem::path(programName_).filename().c_str(), display.missing->c_str());
    std::exit(1);
  }
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  app_ = std::make_unique<QApplication>(argc_, argv_);
  // The toolkit holds its own connection now.
  display.opened.reset();
  // Windows are hidden, never closed, by the installer; only Quit ends the application.
  QApplication::setQuitOnLastWindowClosed(false);
  HostRoot::LoadFromEnvironment();
  StartKeyboardRecord();
}

Platform::~Platform() {
  // Shared windows hold toolkit widgets, which must go before the toolkit does.
  DestroyImplicitInstances();
  detail::ShutDownNetwork();
}

}  // namespace fw
