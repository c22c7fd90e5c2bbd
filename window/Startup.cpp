#include "framework/ui/Application.h"
#include "framework/ui/MsgBox.h"
#include "library/Globals.h"
#include "setup/PixelString.h"
#include "window/MorvexWindow.h"

void MorvexWindow::Event_Open() {
  // A copy running from inside the temporary folder (a translocated download, say) must not
  // start: nothing else is touched, not even the setup files. Only the copy a split setup
  // relocated, with its hand-over beside it, goes on to install.
  const bool relocated = RunningRelocatedInstaller();
  if (relocated && !RunningAsRelocatedCopy()) {
    Hide();
    fw::MsgBox("Drag the installer out of the Downloads folder before running it.");
    fw::Quit(0);
    return;
  }
  DoStartup();
  // Every start-up of a relocated copy ends in a quit; nothing cleans the temporary folder.
  if (relocated) RemoveRelocatedCopy();
}

namespace {

// The picture of a pixel string, white drawn transparent; none when empty or not buildable.
std::shared_ptr<fw::Picture> TransparentPicture(int64_t width, int64_t height, const std::string& pixels) {
  if (pixels.empty()) return nullptr;
  auto picture = ViewConst::PixelStringToPicture(width, height, pixels);
  if (picture) picture->SetTransparent(1);
  return picture;
}

void ShowOnCanvas(fw::Canvas& canvas, std::shared_ptr<fw::Picture> picture) {
  if (!picture) return;
  canvas.SetBackdrop(std::move(picture));
  canvas.SetVisible(true);
}

}  // namespace

void MorvexWindow::DoStartup() {
  MyProcessToTop();
  if (!CheckAdminAccount()) {
    fw::Quit(0);
    return;
  }
  if (!ReadData()) {
    fw::MsgBox(CustomLabel("Installation Failed", Label(13)));
    fw::Quit(0);
    return;
  }
  if (!CheckMinOSorRAM()) {
    fw::Quit(0);
    return;
  }
  if (RunningRelocatedInstaller()) {
    // The relocated copy of a split setup: the installer that made it has shown the notes and
    // run the execute-before program; this one goes straight to the installation, unseen.
    Hide();
    MyProcessToTop();
    std::string choice;
    std::string options;
    if (!RelocatedSourceFolder()) {
      // Anyone could have named the folder the parts come from: nothing is installed.
      fw::MsgBox(CustomLabel("Installation Failed", Label(13)));
    } else if (SelectChoiceAndOptions(choice, options) && !fw::QuitRequested()) {
      ExpandFolder();
      // A quit in the payload step (No to a further disc, say) ends the installation there.
      if (!fw::QuitRequested()) ExpandChoiceAndOptions(choice, options);
      fTargetLock.reset();
    }
    // Also after Quit in a selection dialog: a hidden window would leave nothing to quit with.
    fw::Quit(0);
    return;
  }
  if (!DoExecuteBefore()) {
    fw::Quit(0);
    return;
  }

  SetTitle(CustomLabel(Title(), fWindowTitle));
  if (!fInfo.empty()) InfoBtn().SetCaption(CustomLabel(InfoBtn().Caption(), Label(6)));
  QuitBtn().SetCaption(CustomLabel(QuitBtn().Caption(), Label(1)));
  InstallBtn().SetCaption(CustomLabel(InstallBtn().Caption(), Label(2)));
  if (!fCopyright.empty()) {
    CopyrightLabel().SetText(fCopyright);
    CopyrightLabel().SetVisible(true);
  }
  MessageLabel().SetText(fMessage);
  if (fCenterMessage) MessageLabel().SetAlignment(fw::Label::Alignment::Center);
  ShowOnCanvas(PictureCanvas(), TransparentPicture(fPictureWidth, fPictureHeight, fPicturePixelStr));
  ShowOnCanvas(LogoCanvas(), TransparentPicture(fLogoWidth, fLogoHeight, fLogoPixelStr));
  if (!fBackgroundPixelStr.empty()) {
    if (auto background = ViewConst::PixelStringToPicture(fBackgroundWidth, fBackgroundHeight, fBackgroundPixelStr))
      SetBackdrop(std::move(background));
  }
  if (!fURLActual.empty() || !fURLDisplayed.empty()) {
    if (fURLDisplayed.empty()) fURLDisplayed = fURLActual;
    URLLabel().SetVisible(true);
    URLLabel().SetText(fURLDisplayed);
  }
  if (!fInfo.empty()) {
    InfoBtn().SetVisible(true);
    Refresh();
  }
}
