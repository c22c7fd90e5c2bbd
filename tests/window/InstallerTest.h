#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"
#include "tools/BundleWriter.h"
#include "window/MorvexWindow.h"

namespace installtest {

// The folder that holds the installer bundle in these tests, and that bundle.
inline const std::string kDisk = "/Volumes/Disk/";
inline const std::string kInstaller = kDisk + "Setup.app";

// A fresh machine below a temporary host root, the library started and the application
// object made.
class InstallerTest : public testing::Test {
 protected:
  void SetUp() override;

  // Where a path text of the installer's view lies on this machine.
  std::filesystem::path Host(const std::string& systemPath) const;
  // Writes the installer bundle "/Volumes/Disk/Setup.app" with the given setup files, makes
  // it the running installer and reads its setup files into the main window.
  BundleWriter::WrittenBundle WriteInstaller(BundleWriter::BundleContents contents);

  MorvexWindow& Window() const { return MorvexWindow::Instance(); }

  testsupport::TempFolder root_;
};

// The texts of the modals the user saw, in order, without their OK buttons.
std::vector<std::string> Messages(const testsupport::ScriptedUser& user);

}  // namespace installtest
