/*
 * Chooses, once per text, between the HTML notes window and the plain-text window, and sends every
 * window, button and show request to the one it made. ShowModal puts the text in, waits on the
 * modal window, then compares that window's fBtnName with the accept button's name.
 */
#include "install/NotesWindow.h"

#include "framework/files/SpecialFolder.h"
#include "library/TextHelpers.h"

NotesWindow::NotesWindow(std::string text) : text_(std::move(text)) {
  // Pos counts from 1 and gives 0 when the text is absent, so "<HTML>" anywhere in the text
  // selects the HTML window.
  if (ViewConst::Pos("<HTML>", text_) > 0) {
    html_ = std::make_unique<THtmlNotesDlg>();
  } else {
    plain_ = std::make_unique<LicenseAgreementWindow>();
  }
}

fw::Window& NotesWindow::Window() const {
  if (html_) return *html_;
  return *plain_;
}

fw::PushButton& NotesWindow::AcceptBtn() const { return html_ ? html_->ContinueBtn() : plain_->OKBtn(); }

fw::PushButton& NotesWindow::QuitBtn() const { return html_ ? html_->QuitBtn() : plain_->QuitBtn(); }

bool NotesWindow::ShowModal() {
  if (html_) {
    html_->MyHTMLViewer().LoadPage(text_, fw::GetTemporaryFolderItem());
  } else {
    plain_->AgreementEdit().SetText(text_);
  }
  Window().ShowModal();
  const std::string& pressed = html_ ? html_->fBtnName : plain_->fBtnName;
  return pressed == AcceptBtn().Name();
}

void ShowNotesToRead(const std::string& text, const std::string& title, const std::string& okCaption) {
  NotesWindow notes(text);
  notes.Window().SetTitle(title);
  notes.QuitBtn().SetVisible(false);
  notes.AcceptBtn().SetCaption(okCaption);
  notes.ShowModal();
}
