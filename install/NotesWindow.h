#pragma once
#include <memory>
#include <string>

#include "framework/ui/PushButton.h"
#include "framework/ui/Window.h"
#include "library/LicenseAgreementWindow.h"
#include "library/THtmlNotesDlg.h"

// One show of a setup text (notes, agreement, information) in the window its form calls for: the
// HTML notes window when the text holds "<HTML>" anywhere, in any letter case, else the
// plain-text window. The caller dresses the window, then shows it once.
class NotesWindow {
 public:
  explicit NotesWindow(std::string text);

  bool IsHtml() const { return html_ != nullptr; }
  fw::Window& Window() const;
  // ContinueBtn in the HTML window, OKBtn in the plain one.
  fw::PushButton& AcceptBtn() const;
  fw::PushButton& QuitBtn() const;

  // Puts the text in (a page against a new item of the temporary folder, or the text area) and
  // shows the window modally; true only when its accept button ended the wait.
  bool ShowModal();

 private:
  std::string text_;
  std::unique_ptr<THtmlNotesDlg> html_;
  std::unique_ptr<LicenseAgreementWindow> plain_;
};

// Shows `text` to be read: the Quit button hidden, `title` and `okCaption` as given.
void ShowNotesToRead(const std::string& text, const std::string& title, const std::string& okCaption);
