/*
 * Keeps application-wide state in file-scope globals: the one application, the quit flag and code,
 * the executable override, whether the main loop runs, the nested loops and the cursor. Quit
 * records the first code and exits every registered nested loop and the running main loop.
 * DoEvents and Run check the flag first, so no loop starts after a quit. The test-reset hook
 * clears the quit state and the cursor, and sets the executable override to none.
 */
#include "framework/ui/Application.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"

namespace fw {
namespace {
Application* gApplication = nullptr;
bool gQuitRequested = false;
int gQuitCode = 0;
bool gExecutableOverridden = false;
std::optional<std::string> gExecutableOverride;
bool gMainLoopRunning = false;
std::vector<QEventLoop*> gLoops;
std::optional<Cursors> gMouseCursor;

// The toolkit keeps override cursors on a stack; the application keeps at most one on it.
void ApplyMouseCursor(std::optional<Cursors> cursor) {
  // Returning early on an unchanged cursor keeps at most one override on the toolkit's stack.
  if (cursor == gMouseCursor) return;
  if (gMouseCursor) QGuiApplication::restoreOverrideCursor();
  // Every Cursors value is shown as the wait cursor.
  if (cursor) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  gMouseCursor = cursor;
}
}  // namespace

namespace detail {
void EnterLoop(QEventLoop* loop) { gLoops.push_back(loop); }
void LeaveLoop(QEventLoop* loop) { std::erase(gLoops, loop); }
}  // namespace detail

Application::Application() { gApplication = this; }

Application::~Application() {
  // Only the registered object clears the pointer, so destroying a different Application leaves it
  // in place.
  if (gApplication == this) gApplication = nullptr;
}

void Application::SetVersion(int major, int minor, int bug) {
  QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(bug));
}

std::string Application::Version() const { return QCoreApplication::applicationVersion().toStdString(); }

std::optional<FolderItem> Application::ExecutableFile() {
  if (gExecutableOverridden) {
    // An override of none reports no file instead of falling back to the real path, which is the
    // state the test-reset hook leaves behind.
    if (!gExecutableOverride) return std::nullopt;
    return FolderItem(*gExecutableOverride);
  }
  const QString path = QCoreApplication::applicationFilePath();
  if (path.isEmpty()) return std::nullopt;
  return FolderItem(HostRoot::FromHost(path.toStdString()));
}

void Application::DoEvents(int milliseconds) {
  if (gQuitRequested) return;
  QEventLoop loop;
  // A negative wait becomes 0; parenting the single shot to the loop ties the timer to this loop.
  QTimer::singleShot(milliseconds < 0 ? 0 : milliseconds, &loop, &QEventLoop::quit);
  // Registering the loop lets a Quit during the wait exit it.
  detail::EnterLoop(&loop);
  loop.exec();
  detail::LeaveLoop(&loop);
}

std::optional<Cursors> Application::MouseCursor() const { return gMouseCursor; }

void Application::SetMouseCursor(std::optional<Cursors> cursor) { ApplyMouseCursor(cursor); }

int Application::Run(const std::function<void()>& openDefaultWindow) {
  Event_Open();
  // A Quit inside Event_Open skips the default window; one during either step also skips the main
  // loop, and that code is returned.
  if (!gQuitRequested) openDefaultWindow();
  if (!gQuitRequested) {
    gMainLoopRunning = true;
    QCoreApplication::exec();
    gMainLoopRunning = false;
  }
  return gQuitCode;
}

Application* TheApplication() { return gApplication; }

void Quit(int code) {
  if (gQuitRequested) return;
  gQuitRequested = true;
  gQuitCode = code;
  // Ends every nested loop running now, then the main loop when it runs.
  for (QEventLoop* loop : gLoops) loop->exit(code);
  // QCoreApplication::exit is called only while exec is running in Run.
  if (gMainLoopRunning) QCoreApplication::exit(code);
}

bool QuitRequested() { return gQuitRequested; }
int QuitCode() { return gQuitCode; }

void SetExecutableFileForTests(std::optional<std::string> systemPath) {
  gExecutableOverridden = true;
  gExecutableOverride = std::move(systemPath);
}

void ResetQuitForTests() {
  gQuitRequested = false;
  gQuitCode = 0;
}

namespace {
const testhooks::OnReset kReset([] {
  ResetQuitForTests();
  ApplyMouseCursor(std::nullopt);
  SetExecutableFileForTests(std::nullopt);
});
}  // namespace

}  // namespace fw
