/*
 * Gives each help test the application object, a temporary host root, a fixed executable under
 * "/Apps/" and an empty runtime folder, which is emptied again afterwards so no test sees
 * another's.
 */
#include "tests/help/HelpTest.h"

#include <filesystem>

#include "app/App.h"
#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "library/Globals.h"

namespace helptest {

void HelpTest::SetUp() {
  App::Instance();
  fw::HostRoot::Set(root_.Path());
  fw::SetExecutableFileForTests(kExecutable);
  ViewConst::SentrelRuntimeFolderPath.clear();
}

void HelpTest::TearDown() { ViewConst::SentrelRuntimeFolderPath.clear(); }

void HelpTest::Make(const std::vector<std::string>& paths) const {
  for (const auto& path : paths) {
    // A name ending in ".app" or "/" becomes a folder. Any other becomes an empty file; its first
    // character is cut off, so the path must begin with "/".
    const bool folder = path.ends_with(".app") || path.ends_with("/");
    if (folder) std::filesystem::create_directories(fw::HostRoot::ToHost(path));
    else root_.Write(path.substr(1), "");
  }
}

}  // namespace helptest
