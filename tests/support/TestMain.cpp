#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/base/TestHooks.h"
#include "framework/ui/Platform.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

namespace {

// Every test starts from a fresh process-like state (each platform module's registered reset) with
// no modal answers, and leaves no shared window behind.
class FreshState : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    fw::testhooks::ResetAll();
    testsupport::FailOnEveryModal();
  }
  void OnTestEnd(const testing::TestInfo&) override { fw::testhooks::ResetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
  // While the process has one thread: a test's small disk is then seen by no one else.
  testsupport::EnterPrivateMountNamespace();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A home folder of the run's own: the installer's state folders and the toolkit's settings that a
  // test makes with the host root at "/" stay out of the home of the person who runs the tests.
  const testsupport::TempFolder home;
  ::setenv("HOME", home.Path().c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  fw::Platform platform(argv[0]);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
  return RUN_ALL_TESTS();
}
