#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <string>

#include "framework/ui/GraphicalDisplay.h"

namespace {

// Set in the copy of this test that the test below starts with toolkit options.
constexpr char kRerun[] = "VORNEL_TEST_TOOLKIT_OPTIONS_RERUN";

TEST(Platform, TheToolkitSeesOnlyTheProgramName) {
  if (qEnvironmentVariableIsSet(kRerun)) {
    EXPECT_EQ(QCoreApplication::arguments().size(), 1);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    return;
  }
  // Taken by the toolkit, "-platform" would end the process (no such plug-in) and "-reverse"
  // would mirror every window.
  QProcess rerun;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kRerun, "1");
  rerun.setProcessEnvironment(environment);
  rerun.setProcessChannelMode(QProcess::MergedChannels);
  rerun.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Platform.TheToolkitSeesOnlyTheProgramName",
                                                        "-platform", "nowhere", "-reverse", "-style", "nothing"});
  ASSERT_TRUE(rerun.waitForFinished(60000));
  const QByteArray output = rerun.readAll();
  EXPECT_EQ(rerun.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(rerun.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Whether the toolkit is stopped before it starts: only where it would use nothing but the X
// display and none opens (no server listens at ":987"; the test's own platform is offscreen).
TEST(Platform, RefusesToStartOnlyWithoutAnXDisplayItWouldUse) {
  struct Row {
    fw::DisplaySession session;
    const char* refusalNames;  // what the refusal names; nullptr: the toolkit starts
  };
  const Row rows[] = {
      {{"", "", "", false}, "DISPLAY is not set"},
      {{"", ":987", "", false}, "DISPLAY=:987"},
      {{"xcb", ":987", "", false}, "DISPLAY=:987"},
      {{"xcb:nograb;xcb", "", "", false}, "DISPLAY is not set"},
      {{"", ":987", "wayland-0", false}, "DISPLAY=:987"},
      {{"", ":987", "wayland-0", true}, nullptr},
      {{"", "", "wayland-0", true}, nullptr},
      {{"offscreen", "", "", false}, nullptr},
      {{"offscreen", ":987", "", false}, nullptr},
      {{"wayland;xcb", ":987", "wayland-0", true}, nullptr},
      {{"vnc:size=800x600", "", "", false}, nullptr},
  };
  for (const Row& row : rows) {
    const fw::DisplaySession& s = row.session;
    SCOPED_TRACE("QT_QPA_PLATFORM=" + s.platform + " DISPLAY=" + s.display + " WAYLAND_DISPLAY=" + s.waylandDisplay +
                 (s.waylandPlugin ? " with" : " without") + " a Wayland plug-in");
    const auto refusal = fw::CheckDisplay(s).missing;
    if (row.refusalNames == nullptr) {
      EXPECT_FALSE(refusal) << *refusal;
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("needs a graphical display"), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find(row.refusalNames), std::string::npos) << *refusal;
    EXPECT_EQ(refusal->find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
