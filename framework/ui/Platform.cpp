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
  if (const auto missing = MissingDisplay(CurrentDisplaySession())) {
    std::fprintf(stderr, "%s: %s\n", std::filesystem::path(programName_).filename().c_str(), missing->c_str());
    std::exit(1);
  }
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  app_ = std::make_unique<QApplication>(argc_, argv_);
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
