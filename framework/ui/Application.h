#pragma once
#include <functional>
#include <optional>
#include <string>

#include "framework/files/FolderItem.h"

class QEventLoop;

namespace fw {

class MenuBar;

// Cursors the application can show over all of its windows.
enum class Cursors { Wait };

// The application object. Run() raises Event_Open before the default window exists,
// then opens that window and runs the event loop until Quit.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  virtual void Event_Open() {}

  void SetMenuBar(MenuBar* bar) { menuBar_ = bar; }

  // The version the desktop shows for the application ("major.minor.bug").
  void SetVersion(int major, int minor, int bug);
  std::string Version() const;
  MenuBar* GetMenuBar() const { return menuBar_; }

  // The running executable's file; none when it cannot be told.
  static std::optional<FolderItem> ExecutableFile();
  // Processes pending events and waits for up to `milliseconds` for more.
  static void DoEvents(int milliseconds);

  // The cursor shown over every window of the application in place of each control's own;
  // none: the controls' own cursors.
  std::optional<Cursors> MouseCursor() const;
  void SetMouseCursor(std::optional<Cursors> cursor);

  // Open event, default window, event loop; returns the exit status passed to Quit.
  int Run(const std::function<void()>& openDefaultWindow);

 private:
  MenuBar* menuBar_ = nullptr;
};

// The one application object, or none before it is created.
Application* TheApplication();

// Asks the application to end with `code`. Idempotent (the first code stands); works also
// before the event loop runs, which is then never entered. Modal loops end at once.
void Quit(int code);
bool QuitRequested();
int QuitCode();

namespace detail {
// Nested event loops (modal windows, DoEvents) that a Quit must end.
void EnterLoop(QEventLoop* loop);
void LeaveLoop(QEventLoop* loop);
}  // namespace detail

}  // namespace fw
