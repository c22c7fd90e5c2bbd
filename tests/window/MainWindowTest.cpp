#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "framework/Application.h"
#include "framework/Desktop.h"
#include "framework/Label.h"
#include "framework/PushButton.h"
#include "framework/TestHooks.h"
#include "window/MorvexWindow.h"

namespace {

struct ControlDesign {
  const char* name;
  int left, top, width, height;
  const char* text;
  bool visible;
  int tabIndex;
};

TEST(MainWindow, DesignOfTheWindowAndItsControls) {
  MorvexWindow& window = MorvexWindow::Instance();
  EXPECT_EQ(window.Width(), 396);
  EXPECT_EQ(window.Height(), 238);
  EXPECT_EQ(window.Title(), "Install");
  EXPECT_FALSE(window.HasCloseButton());
  EXPECT_FALSE(window.Widget()->windowFlags() & Qt::WindowCloseButtonHint);

  const ControlDesign design[] = {
      {"QuitBtn", 204, 198, 80, 20, "Quit", true, 1},
      {"InstallBtn", 296, 198, 80, 20, "Install", true, 2},
      {"MessageLabel", 96, 14, 204, 77, "", true, 5},
      {"ProgressBar1", 37, 198, 155, 20, "", false, 4},
      {"URLLabel", 20, 104, 356, 20, "URL", false, 7},
      {"PictureCanvas", 20, 12, 64, 64, "", false, 7},
      {"LogoCanvas", 312, 12, 64, 64, "", false, 7},
      {"CopyrightLabel", 20, 226, 356, 12, "", false, 9},
      {"InfoBtn", 20, 198, 80, 20, "Info", false, 11},
  };
  ASSERT_EQ(window.Controls().size(), std::size(design));
  for (size_t i = 0; i < std::size(design); ++i) {
    const auto& want = design[i];
    const fw::Control& got = *window.Controls()[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.Name(), want.name);  // creation order
    EXPECT_EQ(got.Widget()->objectName().toStdString(), want.name);
    EXPECT_EQ(got.Left(), want.left);
    EXPECT_EQ(got.Top(), want.top);
    EXPECT_EQ(got.Width(), want.width);
    EXPECT_EQ(got.Height(), want.height);
    EXPECT_EQ(got.Text(), want.text);
    EXPECT_EQ(got.Visible(), want.visible);
    EXPECT_EQ(got.TabIndex(), want.tabIndex);
    EXPECT_TRUE(got.Enabled());
  }
  EXPECT_TRUE(window.InstallBtn().Default());
  EXPECT_FALSE(window.QuitBtn().Default());
  EXPECT_FALSE(window.QuitBtn().Cancel() || window.InstallBtn().Cancel() || window.InfoBtn().Cancel());
  EXPECT_EQ(window.URLLabel().TextAlignment(), fw::Label::Alignment::Center);
  EXPECT_EQ(window.ProgressBar1().Maximum(), 100);
  EXPECT_EQ(window.ProgressBar1().Value(), 0);
}

TEST(MainWindow, TabMovesThroughTheButtonsByTabIndex) {
  MorvexWindow& window = MorvexWindow::Instance();
  window.InfoBtn().SetVisible(true);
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
  EXPECT_EQ(first.Controls().size(), 9u);
}

TEST(MainWindow, SettingsStartEmptyAndCustomLabelsReplaceOnlyWhenNotEmpty) {
  MorvexWindow& window = MorvexWindow::Instance();
  EXPECT_TRUE(static_cast<const InstallSettings&>(window) == InstallSettings{});
  EXPECT_TRUE(window.fLabels.empty());
  EXPECT_EQ(window.Label(0), "");
  window.fLabels = {"zero", "", " "};
  EXPECT_EQ(window.CustomLabel("Cannot write", window.Label(0)), "zero");
  EXPECT_EQ(window.CustomLabel("Quit", window.Label(1)), "Quit");
  EXPECT_EQ(window.CustomLabel("Install", window.Label(2)), " ");
  EXPECT_EQ(window.CustomLabel("Info", window.Label(3)), "Info");  // beyond the end
  EXPECT_EQ(window.CustomLabel("Info", window.Label(99)), "Info");
}

TEST(MainWindow, QuitEndsTheApplicationWithStatusZero) {
  MorvexWindow::Instance().QuitBtn().Push();
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
}

TEST(MainWindow, ReturnPressesInstallWhichDisablesItselfAndQuits) {
  MorvexWindow& window = MorvexWindow::Instance();
  window.Widget()->show();
  QTest::keyClick(window.Widget(), Qt::Key_Return);
  EXPECT_FALSE(window.InstallBtn().Enabled());
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
}

TEST(MainWindow, EscapeAndTheWindowManagerCloseDoNothing) {
  MorvexWindow& window = MorvexWindow::Instance();
  window.Widget()->show();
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
    fw::RecordDesktopForTests(true);
    MorvexWindow& window = MorvexWindow::Instance();
    window.fURLActual = c.actual;
    window.fURLDisplayed = c.displayed;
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
