#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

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

}  // namespace
