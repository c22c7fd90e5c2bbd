#include "framework/ui/Application.h"
#include "install/NotesWindow.h"
#include "library/Utf8.h"
#include "window/MorvexWindow.h"

namespace {

// How one of the two texts that must be accepted is dressed.
struct AcceptedText {
  const char* title;
  int titleLabel;
  const char* htmlAccept;   // accept caption in the HTML window
  const char* plainAccept;  // and in the plain-text window
  int acceptLabel;
  bool shortTextLowersWindow;
};

constexpr AcceptedText kPreInstallNotes{"Pre-Installation Notes", 25, "I Agree", "OK", 4, true};
constexpr AcceptedText kAgreement{"License Agreement", 7, "I Agree", "I Agree", 5, false};

// Short plain notes leave the lower part of the design empty.
constexpr size_t kShortNotesLength = 500;
constexpr int kShortNotesLowering = 200;

bool Accepted(const MorvexWindow& main, const std::string& text, const AcceptedText& use) {
  NotesWindow notes(text);
  notes.Window().SetTitle(main.CustomLabel(use.title, main.Label(use.titleLabel)));
  notes.QuitBtn().SetCaption(main.CustomLabel(notes.QuitBtn().Caption(), main.Label(1)));
  notes.AcceptBtn().SetCaption(
      main.CustomLabel(notes.IsHtml() ? use.htmlAccept : use.plainAccept, main.Label(use.acceptLabel)));
  if (!notes.IsHtml() && use.shortTextLowersWindow && utf8::Length(text) < kShortNotesLength)
    notes.Window().SetHeight(notes.Window().Height() - kShortNotesLowering);
  return notes.ShowModal();
}

}  // namespace

// A quit requested during a step ends the run after it, whatever the step's window was left with:
// nothing further is installed, expanded or opened.
void MorvexWindow::OKBtnClicked() {
  if (!fPreInstallNotes.empty() && (!Accepted(*this, fPreInstallNotes, kPreInstallNotes) || fw::QuitRequested()))
    return;
  if (!fAgreement.empty() && (!Accepted(*this, fAgreement, kAgreement) || fw::QuitRequested())) return;
  InstallBtn().SetEnabled(false);
  std::string choice;
  std::string options;
  if (!SelectChoiceAndOptions(choice, options) || fw::QuitRequested()) return;
  ExpandFolder();
  const bool quitInPayload = fw::QuitRequested();
  // After a relocation the copy installs; this process has nothing to expand.
  if (!quitInPayload && !fRelocationUndertaken) ExpandChoiceAndOptions(choice, options);
  // Nothing more goes into the target: another run may have it.
  fTargetLock.reset();
  if (!quitInPayload) fw::Quit(0);
}

void MorvexWindow::InfoBtnClicked() {
  ShowNotesToRead(fInfo, CustomLabel("Information", Label(8)), CustomLabel("OK", Label(4)));
}
