/*
 * Fixture that runs installer tests on a temporary host root, with the application and globals set
 * up and the executable pointed inside an installer bundle; WriteInstaller writes a bundle and
 * loads its setup data.
 */
#include "tests/install/InstallerTest.h"

#include "app/App.h"
#include "framework/Application.h"
#include "framework/HostRoot.h"
#include "framework/SystemQueries.h"
#include "library/Globals.h"
#include "setup/SetupFiles.h"

namespace installtest {

void InstallerTest::SetUp() {
  // Set first, so every later system path maps below the temporary root.
  fw::HostRoot::Set(root_.Path());
  fw::ResetSystemQueriesForTests();
  App::Instance();
  GlobalsLm::LmAppInit();
  fw::SetExecutableFileForTests(kInstaller + "/Contents/MacOS/Setup");
}

void InstallerTest::TearDown() { fw::ResetSystemQueriesForTests(); }

std::filesystem::path InstallerTest::Host(const std::string& systemPath) const {
  return fw::HostRoot::ToHost(systemPath);
}

BundleWriter::WrittenBundle InstallerTest::WriteInstaller(BundleWriter::BundleSpec spec) {
  // Forced to match the executable name that SetUp gives.
  spec.appName = "Setup";
  std::filesystem::create_directories(Host(kDisk));
  BundleWriter::WrittenBundle written;
  std::string error;
  EXPECT_TRUE(BundleWriter::Write(spec, Host(kDisk), written, error)) << error;
  EXPECT_TRUE(SetupFiles::ReadData(fw::TheApplication()->ExecutableFile(), Window()));
  return written;
}

}  // namespace installtest
