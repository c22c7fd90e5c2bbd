#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/Application.h"
#include "framework/Desktop.h"
#include "framework/HostRoot.h"
#include "framework/ImplicitInstance.h"
#include "framework/Platform.h"
#include "framework/SystemQueries.h"
#include "framework/Ticks.h"
#include "tests/support/ScriptedUser.h"

namespace {

// Every test starts from a fresh process-like state: no quit, no shared windows, no modal
// answers, desktop actions recorded, the real clock, the host root "/", the machine's own system
// answers, no executable.
class FreshState : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    fw::ResetQuitForTests();
    fw::DestroyImplicitInstances();
    fw::RecordDesktopForTests(true);
    fw::SetTestClock({}, {});
    fw::HostRoot::Set("/");
    fw::ResetSystemQueriesForTests();
    fw::SetExecutableFileForTests(std::nullopt);
    testsupport::FailOnEveryModal();
  }
  void OnTestEnd(const testing::TestInfo&) override { fw::DestroyImplicitInstances(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  fw::Platform platform(argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
  return RUN_ALL_TESTS();
}
