/*
 * Gives each installer test a fresh machine under a temporary host root. The root is set before
 * the application and the library start, and the running executable is pointed into the Setup.app
 * bundle that WriteInstaller later writes into kDisk. Messages flattens what the scripted user
 * saw.
 */
#include "tests/window/InstallerTest.h"

#include "app/App.h"
#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/ui/Application.h"
#include "library/Globals.h"

namespace installtest {

void InstallerTest::SetUp() {
  fw::HostRoot::Set(root_.Path());
  App::Instance();
  GlobalsLm::LmAppInit();
  fw::SetExecutableFileForTests(kInstaller + "/Contents/MacOS/Setup");
}

std::filesystem::path InstallerTest::Host(const std::string& systemPath) const {
  return fw::HostRoot::ToHost(systemPath);
}

BundleWriter::WrittenBundle InstallerTest::WriteInstaller(BundleWriter::BundleContents contents) {
  // This name makes the written bundle the Setup.app that SetUp gave as the executable's bundle.
  contents.appName = "Setup";
  std::filesystem::create_directories(Host(kDisk));
  BundleWriter::WrittenBundle written;
  std::string error;
  // A failed write is reported with its error text but does not stop the test.
  EXPECT_TRUE(BundleWriter::Write(contents, Host(kDisk), written, error)) << error;
  EXPECT_TRUE(Window().ReadData());
  return written;
}

std::vector<std::string> Messages(const testsupport::ScriptedUser& user) {
  std::vector<std::string> messages;
  for (const auto& seen : user.Seen())
    for (const auto& text : seen.texts)
      if (text != "OK") messages.push_back(text);
  return messages;
}

}  // namespace installtest
