#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/LmHelp.h"
#include "tests/support/TempFolder.h"

namespace helptest {

// The executable of the application that ships the viewer; its folder is "/Apps/".
inline const std::string kExecutable = "/Apps/Setup.app/Contents/MacOS/Setup";

// The application object with its executable set, a host root of its own, no runtime folder.
class HelpTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Creates the items at these path texts: a folder for a name ending in ".app" or "/", else an
  // empty file.
  void Make(const std::vector<std::string>& paths) const;

  testsupport::TempFolder root_;
};

// The client with its stored paths in view; it records the viewer's opening instead of starting
// anything or waiting.
class RecordingHelp : public LmHelp {
 public:
  using SentrelController::fHelpFilePath;
  using SentrelController::fSentrelPath;
  std::vector<std::string> launched;

 protected:
  void Launch(const std::string& path) override { launched.push_back(path); }
};

}  // namespace helptest
