/*
 * Checks fw::Gestalt, which fills its output and returns true only for a selector it can answer.
 * The version selectors "sys1" and "sys2" answer with the first and second number of an emulated
 * version text. That text comes from SetEmulatedMacOSVersion first, then the VORNEL_HOST_MACOS
 * variable, then a default. Test hooks can fix or fail any selector. The fixture clears the
 * variable before and after each test so that one test's value never reaches the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/system/SystemQueries.h"

namespace {

class SystemQueries : public testing::Test {
 protected:
  void SetUp() override { ::unsetenv("VORNEL_HOST_MACOS"); }
  void TearDown() override { ::unsetenv("VORNEL_HOST_MACOS"); }
  static std::optional<int64_t> Ask(const std::string& selector) {
    // A sentinel: if the value changes from -7, the call wrote it, and this must match the call's
    // result.
    int64_t value = -7;
    const bool ok = fw::Gestalt(selector, value);
    EXPECT_EQ(ok, value != -7) << "a failed query must leave the value alone";
    return ok ? std::optional<int64_t>(value) : std::nullopt;
  }
};

TEST_F(SystemQueries, VersionComesFromTheSetterTheEnvironmentOrTheDefault) {
  EXPECT_EQ(Ask("sys1"), 14);
  EXPECT_EQ(Ask("sys2"), 0);
  ::setenv("VORNEL_HOST_MACOS", "10.13", 1);
  EXPECT_EQ(Ask("sys1"), 10);
  EXPECT_EQ(Ask("sys2"), 13);
  // The setter wins over the variable, which is still set here.
  fw::SetEmulatedMacOSVersion("11.2");
  EXPECT_EQ(Ask("sys1"), 11);
  EXPECT_EQ(Ask("sys2"), 2);
}

TEST_F(SystemQueries, AVersionTextThatIsNoVersionFailsTheQueries) {
  // Only one to three dot-separated numbers count. A trailing dot, empty text, a non-number, a
  // fourth part or a major too large for int64_t all fail.
  const std::vector<std::pair<std::string, std::optional<int64_t>>> majors = {
      {"12", 12}, {"12.", std::nullopt}, {"", std::nullopt}, {"x.1", std::nullopt},
      {"13.6.1", 13}, {"13.6.1.2", std::nullopt}, {"99999999999999999999.0", std::nullopt}};
  for (const auto& [version, major] : majors) {
    SCOPED_TRACE(version);
    fw::SetEmulatedMacOSVersion(version);
    EXPECT_EQ(Ask("sys1"), major);
  }
  fw::SetEmulatedMacOSVersion("12");
  EXPECT_EQ(Ask("sys2"), 0);
  fw::SetEmulatedMacOSVersion("13.6.1");
  EXPECT_EQ(Ask("sys2"), 6);
}

TEST_F(SystemQueries, MemoryIsTheMachinesAndTestsCanFixOrFailAnyQuery) {
  ASSERT_TRUE(Ask("ramm"));
  EXPECT_GT(*Ask("ramm"), 0);
  EXPECT_EQ(Ask("what"), std::nullopt);

  fw::SetGestaltAnswerForTests("ramm", 999);
  fw::SetGestaltAnswerForTests("sys1", std::nullopt);
  EXPECT_EQ(Ask("ramm"), 999);
  EXPECT_EQ(Ask("sys1"), std::nullopt);
  EXPECT_EQ(Ask("sys2"), 0);
  fw::ResetSystemQueriesForTests();
  EXPECT_EQ(Ask("sys1"), 14);
}

}  // namespace
