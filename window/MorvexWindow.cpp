/*
 * Builds the installer's main window: its size, title and shared menu bar, then each named control
 * with its bounds, tab order and handler. Controls are added by name and found again by the
 * header's accessors under the same names, so those names must match. The handlers forward to the
 * install methods, and both Install and Quit end the application.
 */
#include "window/MorvexWindow.h"

#include "framework/ui/Application.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/ImplicitInstance.h"
#include "library/TextHelpers.h"

// Layout runs first, so the window has its size and menu bar before any control is placed.
MorvexWindow::MorvexWindow() {
  Layout();
  CreateControls();
}

MorvexWindow& MorvexWindow::Instance() { return fw::ImplicitInstance<MorvexWindow>(); }

void MorvexWindow::Layout() {
  // The application's shared bar: the window opens after the application object exists.
  if (fw::TheApplication() != nullptr) SetMenuBar(fw::TheApplication()->GetMenuBar());
  SetSize(396, 238);
  SetTitle("Install");
  // With no close button, Quit and Install are the only buttons here that end the window.
  SetHasCloseButton(false);
  SetBackgroundColor(255, 255, 255);
}

void MorvexWindow::CreateControls() { _CreateControls0(); }

void MorvexWindow::_CreateControls0() {
  auto& quit = AddControl<fw::PushButton>("QuitBtn");
  quit.SetBounds(204, 198, 80, 20);
  quit.SetCaption("Quit");
  quit.SetTabIndex(1);
  // Captures the reference AddControl returned, so the handler receives its own control as the
  // sender.
  quit.Action = [this, &quit] { QuitBtn_Action(quit); };

  auto& install = AddControl<fw::PushButton>("InstallBtn");
  install.SetBounds(296, 198, 80, 20);
  install.SetCaption("Install");
  install.SetDefault(true);
  install.SetTabIndex(2);
  install.Action = [this, &install] { InstallBtn_Action(install); };

  auto& message = AddControl<fw::Label>("MessageLabel");
  message.SetBounds(96, 14, 204, 77);
  message.SetMultiline(true);
  message.SetTextColor(0, 0, 0);
  message.SetTabIndex(5);

  auto& progress = AddControl<fw::ProgressBar>("ProgressBar1");
  progress.SetBounds(37, 198, 155, 20);
  progress.SetMaximum(100);
  progress.SetValue(0);
  // Created hidden, with 100 as the value that means full.
  progress.SetVisible(false);
  progress.SetTabIndex(4);

  auto& url = AddControl<fw::Label>("URLLabel");
  url.SetBounds(20, 104, 356, 20);
  url.SetText("URL");
  url.SetAlignment(fw::Label::Alignment::Center);
  url.SetTextColor(0, 0, 255);
  url.SetUnderline(true);
  url.SetVisible(false);
  url.SetTabIndex(7);
  url.MouseDown = [this, &url](int x, int y) { return URLLabel_MouseDown(url, x, y); };

  // Both canvases are created hidden with the same tab index; their bounds are set afterwards
  // through the accessors that look them up by name.
  for (const char* name : {"PictureCanvas", "LogoCanvas"}) {
    auto& canvas = AddControl<fw::Canvas>(name);
    canvas.SetVisible(false);
    canvas.SetTabIndex(7);
  }
  PictureCanvas().SetBounds(20, 12, 64, 64);
  LogoCanvas().SetBounds(312, 12, 64, 64);

  auto& copyright = AddControl<fw::Label>("CopyrightLabel");
  copyright.SetBounds(20, 226, 356, 12);
  copyright.SetTextColor(0, 0, 0);
  copyright.SetTextSize(9);
  copyright.SetVisible(false);
  copyright.SetTabIndex(9);

  auto& info = AddControl<fw::PushButton>("InfoBtn");
  info.SetBounds(20, 198, 80, 20);
  info.SetCaption("Info");
  info.SetVisible(false);
  info.SetTabIndex(11);
  info.Action = [this, &info] { InfoBtn_Action(info); };

}

void MorvexWindow::QuitBtn_Action(fw::PushButton&) { fw::Quit(0); }

void MorvexWindow::InstallBtn_Action(fw::PushButton& sender) {
  // Disabled first, so a second press cannot start a second run; never enabled again.
  sender.SetEnabled(false);
  OKBtnClicked();
  // Quit follows the run whatever it did, so the application ends after a single install attempt.
  fw::Quit(0);
}

bool MorvexWindow::URLLabel_MouseDown(fw::Label&, int64_t, int64_t) {
  if (fURLActual.empty()) return false;
  std::string url = fURLActual;
  // Only the local copy gains the prefix; fURLActual keeps the text as it was given.
  if (ViewConst::Pos("http", url) == 0) url = "http://" + url;
  fw::ShowURL(url);
  // The handler returns false on every path, including when there is no URL.
  return false;
}

void MorvexWindow::InfoBtn_Action(fw::PushButton&) { InfoBtnClicked(); }

std::string MorvexWindow::CustomLabel(const std::string& defaultText, const std::string& customText) const {
  // An empty custom text falls back to the default, e.g. ("Quit", "") gives "Quit".
  return customText.empty() ? defaultText : customText;
}

fw::MenuItem* MorvexWindow::MenuItemNamed(const std::string& name) const {
  // Null when the window has no menu bar, so each menu accessor may return null.
  return GetMenuBar() == nullptr ? nullptr : GetMenuBar()->Child(name);
}
