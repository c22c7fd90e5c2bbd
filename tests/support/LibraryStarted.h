#pragma once
#include <gtest/gtest.h>

#include "library/Globals.h"

namespace testsupport {

// The library globals are process-wide: every case starts as the application does after its
// start-up, with nothing pending, and leaves them so.
class LibraryStarted : public testing::Test {
 protected:
  void SetUp() override {
    GlobalsLm::LmAppInit();
    GlobalsLm::gConflictType = 0;
    GlobalsLm::gErrorString = "";
  }
  void TearDown() override { SetUp(); }
};

}  // namespace testsupport
