/*
 * These tests check the shared main window on its own, with no installer bundle written. They
 * cover its undressed design, its tab order, that there is a single instance, its empty settings
 * and label lookup, and what Quit, Return, Escape, a window-manager close and a click on the web
 * link do. Every test reaches the window through MorvexWindow::Instance and reads quit requests
 * and opened links back through the framework's test hooks.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "framework/base/TestHooks.h"
#include "framework/ui/Application.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/Label.h"
#include "framework/ui/PushButton.h"
#include "tests/support/ScriptedUser.h"
#include "window/MorvexWindow.h"

namespace {

// The rules every window keeps are checked in WindowDesignTest; here only what this window's
// users see of its design: the frame, which controls show before the start-up dresses it, and
// which button Return presses.
TEST(MainWindow, TheUndressedWindow) {
  MorvexWindow& window = MorvexWindow::Instance();
  EXPECT_EQ(window.Width(), 396);
  EXPECT_EQ(window.Height(), 238);
  EXPECT_EQ(window.Title(), "Install");
  // Both the window's own flag and the Qt widget's flags are checked, so the close box is absent
  // from the real widget as well.
  EXPECT_FALSE(window.HasCloseButton());
  EXPECT_FALSE(window.Widget()->windowFlags() & Qt::WindowCloseButtonHint);
  std::vector<std::string> shown;
  // Only visible controls are collected, in the order Controls gives them, so Info and the URL
  // label are expected to be hidden before the start-up dresses the window.
  for (const auto& control : window.Controls())
    if (control->Visible()) shown.push_back(control->Name());
  EXPECT_EQ(shown, (std::vector<std::string>{"QuitBtn", "InstallBtn", "MessageLabel"}));
  // Install being the default button is what lets Return press it in
  // ReturnPressesInstallWhichDisablesItselfAndQuits.
  EXPECT_TRUE(window.InstallBtn().Default());
  EXPECT_EQ(window.InfoBtn().Caption(), "Info");
  EXPECT_EQ(window.URLLabel().TextAlignment(), fw::Label::Alignment::Center);
}

TEST(MainWindow, TabMovesThroughTheButtonsByTabIndex) {
  MorvexWindow& window = MorvexWindow::Instance();
  // Info is hidden at first, and a hidden Qt widget takes no focus, so it is shown to join the tab
  // chain.
  window.InfoBtn().SetVisible(true);
  // Starting from Quit, the two Tab presses below should reach the next two buttons by tab index.
  window.QuitBtn().Widget()->setFocus();
  std::vector<std::string> chain{window.Widget()->focusWidget()->objectName().toStdString()};
  for (int i = 0; i < 2; ++i) {
    QTest::keyClick(window.Widget(), Qt::Key_Tab);
    chain.push_back(window.Widget()->focusWidget()->objectName().toStdString());
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"QuitBtn", "InstallBtn", "InfoBtn"}));
}

TEST(MainWindow, TheSharedWindowIsBuiltOnce) {
  MorvexWindow& first = MorvexWindow::Instance();
  EXPECT_EQ(&first, &MorvexWindow::Instance());
  // After two Instance calls the window still has exactly nine controls, visible or not.
  EXPECT_EQ(first.Controls().size(), 9u);
}

// Every install setting by name with its value as text, for comparing with a table.
std::vector<std::pair<std::string, std::string>> Described(const InstallSettings& s) {
  // Numbers are written with to_string, so an unset number reads "0". fLabels is described only by
  // its size.
  const auto number = [](int64_t n) { return std::to_string(n); };
  return {
      {"fExecuteAfterName", s.fExecuteAfterName},
      {"fAgreement", s.fAgreement},
      {"fApplicationFolder", number(s.fApplicationFolder)},
      {"fLogoPixelStr", s.fLogoPixelStr},
      {"fMessage", s.fMessage},
      {"fPicturePixelStr", s.fPicturePixelStr},
      {"fURLActual", s.fURLActual},
      {"fLogoWidth", number(s.fLogoWidth)},
      {"fLogoHeight", number(s.fLogoHeight)},
      {"fPictureWidth", number(s.fPictureWidth)},
      {"fPictureHeight", number(s.fPictureHeight)},
      {"fURLDisplayed", s.fURLDisplayed},
      {"fPromptToReplace", number(s.fPromptToReplace)},
      {"fLabels", number(static_cast<int64_t>(s.fLabels.size())) + " labels"},
      {"fInfo", s.fInfo},
      {"fTargetFolder", s.fTargetFolder},
      {"fExecuteBeforeName", s.fExecuteBeforeName},
      {"fBackgroundPixelStr", s.fBackgroundPixelStr},
      {"fBackgroundHeight", number(s.fBackgroundHeight)},
      {"fBackgroundWidth", number(s.fBackgroundWidth)},
      {"fCopyright", s.fCopyright},
      {"fWindowTitle", s.fWindowTitle},
      {"fCenterMessage", number(s.fCenterMessage)},
      {"fInstallationPatch", number(s.fInstallationPatch)},
      {"fInstallChoices", s.fInstallChoices},
      {"fInstallOptions", s.fInstallOptions},
      {"fMinOS", s.fMinOS},
      {"fMinRAM", s.fMinRAM},
      {"fCompletionURL", s.fCompletionURL},
      {"fPreInstallNotes", s.fPreInstallNotes},
      {"fPostInstallNotes", s.fPostInstallNotes},
      {"fPostCopy", s.fPostCopy},
  };
}

TEST(MainWindow, SettingsStartEmptyAndCustomLabelsReplaceOnlyWhenNotEmpty) {
  MorvexWindow& window = MorvexWindow::Instance();
  // The window is passed where InstallSettings is expected, so the window object itself holds the
  // install settings.
  EXPECT_EQ(Described(window), (std::vector<std::pair<std::string, std::string>>{
                                   {"fExecuteAfterName", ""},
                                   {"fAgreement", ""},
                                   {"fApplicationFolder", "0"},
                                   {"fLogoPixelStr", ""},
                                   {"fMessage", ""},
                                   {"fPicturePixelStr", ""},
                                   {"fURLActual", ""},
                                   {"fLogoWidth", "0"},
                                   {"fLogoHeight", "0"},
                                   {"fPictureWidth", "0"},
                                   {"fPictureHeight", "0"},
                                   {"fURLDisplayed", ""},
                                   {"fPromptToReplace", "0"},
                                   {"fLabels", "0 labels"},
                                   {"fInfo", ""},
                                   {"fTargetFolder", ""},
                                   {"fExecuteBeforeName", ""},
                                   {"fBackgroundPixelStr", ""},
                                   {"fBackgroundHeight", "0"},
                                   {"fBackgroundWidth", "0"},
                                   {"fCopyright", ""},
                                   {"fWindowTitle", ""},
                                   {"fCenterMessage", "0"},
                                   {"fInstallationPatch", "0"},
                                   {"fInstallChoices", ""},
                                   {"fInstallOptions", ""},
                                   {"fMinOS", ""},
                                   {"fMinRAM", ""},
                                   {"fCompletionURL", ""},
                                   {"fPreInstallNotes", ""},
                                   {"fPostInstallNotes", ""},
                                   {"fPostCopy", ""},
                               }));
  EXPECT_TRUE(window.fLabels.empty());
  // Label on an empty table gives an empty text, not an error.
  EXPECT_EQ(window.Label(0), "");
  // Index 1 is empty and index 2 is a single blank, to tell an empty label from a blank one.
  window.fLabels = {"zero", "", " "};
  // CustomLabel keeps the built-in text only when the label is empty. Here "zero" replaces, the
  // empty label 1 keeps "Quit", the blank label 2 replaces, and indexes 3 and 99 lie past the
  // three entries and keep "Info".
  EXPECT_EQ(window.CustomLabel("Cannot write", window.Label(0)), "zero");
  EXPECT_EQ(window.CustomLabel("Quit", window.Label(1)), "Quit");
  EXPECT_EQ(window.CustomLabel("Install", window.Label(2)), " ");
  EXPECT_EQ(window.CustomLabel("Info", window.Label(3)), "Info");  // beyond the end
  EXPECT_EQ(window.CustomLabel("Info", window.Label(99)), "Info");
}

TEST(MainWindow, QuitEndsTheApplicationWithStatusZero) {
  // Quit needs no setup: pushing it alone records a quit request with status 0.
  MorvexWindow::Instance().QuitBtn().Push();
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
}

TEST(MainWindow, ReturnPressesInstallWhichDisablesItselfAndQuits) {
  MorvexWindow& window = MorvexWindow::Instance();
  // The widget is shown so the key click below goes to the window and its default button.
  window.Widget()->show();
  testsupport::ScriptedUser user;
  user.Press("OK");  // no setup: no target folder to install into
  // Return goes to the default Install button. The run answers the scripted OK, Install stays
  // disabled afterwards, and quit is still requested.
  QTest::keyClick(window.Widget(), Qt::Key_Return);
  EXPECT_FALSE(window.InstallBtn().Enabled());
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
}

TEST(MainWindow, EscapeAndTheWindowManagerCloseDoNothing) {
  MorvexWindow& window = MorvexWindow::Instance();
  window.Widget()->show();
  // Escape presses nothing, and the window refuses close(), so it stays visible and no quit is
  // requested.
  QTest::keyClick(window.Widget(), Qt::Key_Escape);
  window.Widget()->close();
  EXPECT_TRUE(window.Widget()->isVisible());
  EXPECT_FALSE(fw::QuitRequested());
}

TEST(MainWindow, TheWebLinkOpensTheActualAddress) {
  struct Case {
    const char* actual;
    const char* displayed;
    const char* opened;  // nullptr: nothing opens
  };
  const Case cases[] = {
      {"www.example.com", "", "http://www.example.com"},
      {"HTTPS://secure.example.com", "", "HTTPS://secure.example.com"},
      {"myhttpsite.com", "", "myhttpsite.com"},
      {"", "Shown text only", nullptr},
      {"example.org/page", "Example", "http://example.org/page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actual);
    // Recording starts anew for each case, so openedURLs is expected to hold only this click's
    // address.
    fw::RecordDesktopForTests(true);
    MorvexWindow& window = MorvexWindow::Instance();
    window.fURLActual = c.actual;
    window.fURLDisplayed = c.displayed;
    // The URL label is hidden in the undressed window, so it is shown before it is clicked.
    window.URLLabel().SetVisible(true);
    QTest::mouseClick(window.URLLabel().Widget(), Qt::LeftButton);
    if (c.opened == nullptr) {
      EXPECT_TRUE(fw::RecordedDesktop().openedURLs.empty());
    } else {
      EXPECT_EQ(fw::RecordedDesktop().openedURLs, std::vector<std::string>{c.opened});
    }
  }
}

}  // namespace
