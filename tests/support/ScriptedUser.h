#pragma once
#include <functional>
#include <string>
#include <vector>

#include "framework/ui/SelectFolderDialog.h"
#include "framework/ui/Window.h"

namespace testsupport {

// What a person saw of one modal: its title and the texts of its visible controls.
struct SeenModal {
  std::string title;
  std::vector<std::string> texts;
  // A folder dialog: the folder it showed as it came up (a path text); empty for a window.
  std::string folder = "";
  bool Shows(const std::string& text) const;
};

// Answers modal windows as a person would, one scripted step per answer, on the real widgets.
// A modal with no step left, or a press on a missing, hidden or disabled control, fails the test
// and closes the modal so the test never hangs.
class ScriptedUser {
 public:
  using Step = std::function<void(fw::Window&)>;
  using FolderStep = std::function<void(fw::SelectFolderDialog&)>;

  ScriptedUser();
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  ScriptedUser& Then(Step step);
  ScriptedUser& Press(const std::string& control, int index = -1);
  ScriptedUser& Type(const std::string& control, const std::string& text);
  ScriptedUser& Return();
  ScriptedUser& Escape();
  // Ctrl+Q, the application's Quit shortcut, typed in the window.
  ScriptedUser& QuitKeys();
  // The window manager's close (the title bar's close box, or its keyboard command).
  ScriptedUser& CloseWindow();
  // One act named as a table of cases writes it: "Return", "Escape", "Close" (the window
  // manager's), "Ctrl+Q", or else the name of the control to press.
  ScriptedUser& Act(const std::string& act);
  // The person does nothing: the modal must end by itself (a wait window hidden by its own
  // timer). `onShow` runs once when it appears.
  ScriptedUser& Wait(Step onShow = {});
  // Answers for a folder dialog: choosing the folder at a path text of the installer's view, or
  // cancelling.
  ScriptedUser& ThenInFolderDialog(FolderStep step);
  ScriptedUser& PickFolder(const std::string& systemPath);
  ScriptedUser& CancelFolder();

  const std::vector<SeenModal>& Seen() const { return seen_; }
  size_t StepsLeft() const { return steps_.size() - next_; }

 private:
  // One answer, for a window or for a folder dialog.
  struct Answer {
    Step window;
    FolderStep folder;
  };
  bool AnswerWindow(fw::Window& window, bool first);
  bool AnswerFolderDialog(fw::SelectFolderDialog& dialog, bool first);
  std::vector<Answer> steps_;
  size_t next_ = 0;
  const fw::Window* waitingFor_ = nullptr;
  std::vector<SeenModal> seen_;
};

// A person's actions inside a step. A press is a click on a push button, radio button or check box.
void PressControl(fw::Window& window, const std::string& control, int index = -1);
void TypeInto(fw::Window& window, const std::string& control, const std::string& text);
// A key sent to the window itself, past its focused control: for tests of the window's own keys.
void PressKey(fw::Window& window, int qtKey);
// A key typed as a person's arrives: at the focused control of the window, made the active one, so
// that the application's shortcuts, the control and then the window see it in the toolkit's order.
void TypeKey(fw::Window& window, int qtKey, int qtModifiers = 0);
// What the window manager sends when the user closes the window.
void CloseByWindowManager(fw::Window& window);
// Presses (held true) or releases a key in the application, wherever the focus is.
void HoldKey(int qtKey, bool held);
SeenModal Describe(const fw::Window& window);
// In a folder dialog: enters the folder's path and presses the action button; presses Cancel.
void PickFolderIn(fw::SelectFolderDialog& dialog, const std::string& systemPath);
void CancelFolderDialog(fw::SelectFolderDialog& dialog);
SeenModal Describe(const fw::SelectFolderDialog& dialog);

// Installs the driver that fails the test on any modal (the state every test starts in).
void FailOnEveryModal();

}  // namespace testsupport
