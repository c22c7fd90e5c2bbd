/*
 * Checks how fw::Application drives start-up, quitting, the wait cursor, pending events and the
 * executable file. Run calls Event_Open first and then the default-window callback, and only then
 * enters the loop, so a Quit in the open handler skips both the window and the loop. fw::Quit,
 * QuitRequested and QuitCode are free functions, so a quit request is not tied to one Application
 * object.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/ui/Application.h"
#include "framework/ui/MsgBox.h"

namespace {

// Logs each Event_Open into the caller's vector; with quitInOpen set, the handler also asks to
// quit with code 0.
struct RecordingApp : fw::Application {
  // Tests that pass null here never call Run.
  std::vector<std::string>* log;
  bool quitInOpen = false;
  explicit RecordingApp(std::vector<std::string>* l) : log(l) {}
  void Event_Open() override {
    log->push_back("app open");
    if (quitInOpen) fw::Quit(0);
  }
};

TEST(Application, OpenRunsBeforeTheDefaultWindowAndQuitEndsTheLoopWithItsCode) {
  std::vector<std::string> log;
  RecordingApp app(&log);
  // The zero-delay timer fires only once the loop runs, so Quit(3) ends that loop and Run returns
  // 3.
  const int code = app.Run([&] {
    log.push_back("default window");
    QTimer::singleShot(0, [] { fw::Quit(3); });
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"app open", "default window"}));
}

// The wait cursor covers every window while it is set, however often it is set; none gives each
// control its own cursor back.
TEST(Application, TheWaitCursorIsOneApplicationWideOverride) {
  fw::Application app;
  EXPECT_FALSE(app.MouseCursor());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  app.SetMouseCursor(fw::Cursors::Wait);
  // A second set followed by a single clear still leaves no override, so the wait cursor is one
  // override, not a stack of them.
  app.SetMouseCursor(fw::Cursors::Wait);
  EXPECT_EQ(app.MouseCursor(), fw::Cursors::Wait);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  app.SetMouseCursor(std::nullopt);
  EXPECT_FALSE(app.MouseCursor());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Application, QuitInTheOpenHandlerNeverOpensTheWindowNorEntersTheLoop) {
  std::vector<std::string> log;
  RecordingApp app(&log);
  app.quitInOpen = true;
  // The default-window callback never runs, and Run returns the code given to Quit.
  EXPECT_EQ(app.Run([&] { log.push_back("default window"); }), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"app open"}));
}

TEST(Application, QuitIsIdempotentAndEndsModalsAtOnce) {
  fw::Quit(0);
  // The first code stands: this later Quit(5) leaves QuitCode at 0.
  fw::Quit(5);
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
  fw::MsgBox("never shown");  // the default driver would fail the test if it came up
}

TEST(Application, DoEventsRunsPendingEvents) {
  RecordingApp app(nullptr);
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  // The timer is already pending, so DoEvents runs it without Run or a loop.
  app.DoEvents(10);
  EXPECT_TRUE(ran);
}

TEST(Application, ExecutableFileCanBeSetByTests) {
  RecordingApp app(nullptr);
  fw::SetExecutableFileForTests("/X.app/Contents/MacOS/X");
  ASSERT_TRUE(app.ExecutableFile());
  EXPECT_EQ(app.ExecutableFile()->NativePath(), "/X.app/Contents/MacOS/X");
  // Clearing the override leaves ExecutableFile empty in this test run.
  fw::SetExecutableFileForTests(std::nullopt);
  EXPECT_FALSE(app.ExecutableFile());
}

}  // namespace
