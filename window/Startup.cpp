#include "framework/Application.h"
#include "framework/MsgBox.h"
#include "library/Globals.h"
#include "setup/PixelString.h"
#include "window/MorvexWindow.h"

void MorvexWindow::Event_Open() {
  // A copy running from inside the temporary folder (a translocated download or a relocated
  // split setup) must not start: nothing else is touched, not even the setup files.
  if (RunningRelocatedInstaller()) {
    Hide();
    fw::MsgBox("Drag the installer out of the Downloads folder before running it.");
    fw::Quit(0);
    return;
  }
  DoStartup();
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
  // The open handler has already ended a copy that runs from the temporary folder, so the
  // branch for such a copy would never run; it is left out.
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
