/*
 * Tests the start-up that MorvexWindow::Open runs, end to end. Each case writes an installer
 * bundle with BundleWriter under a temporary host root, points the executable hook at it, opens
 * the window and checks the messages, the window's dressing, the quit request and the recorded
 * desktop calls. The cases pin down the order of steps: the temporary-folder stop comes first,
 * then the administrator check, reading the setup data, the minimum-system check and the program
 * run before installing. Only after these is the dressed window shown and brought to front.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <map>

#include "app/App.h"
#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/SpecialFolder.h"
#include "framework/system/SystemQueries.h"
#include "framework/ui/Application.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/ImplicitInstance.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"
#include "tools/BundleWriter.h"
#include "window/MorvexWindow.h"

namespace {

// The text expected when a picture in the setup data cannot be built.
const char* const kMessage39 = "INSUFFICIENT RAM.\n\nUnable to process picture due to RAM shortage.";
// A picture field: pixel string, width 2, height 1.
const std::string kRed2x1 = "FF0000FF0000,2,1";

// A machine below a temporary host root with a writable Applications folder and the installer
// bundle on the user's desktop; Launch() opens the main window as the application does.
class StartupSequence : public testing::Test {
 protected:
  // Every test runs under its own host root with an Applications folder, so the administrator
  // check passes unless a case removes the folder.
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    std::filesystem::create_directories(fw::HostRoot::ToHost("/Applications"));
    App::Instance().Event_Open();
  }

  // A failed ASSERT here leaves only this helper, not the test. Pointing the executable hook at
  // the written bundle makes the window read this bundle's setup.
  void WriteBundle(BundleWriter::BundleContents contents, const std::string& folder = "/Users/tester/Desktop") {
    std::filesystem::create_directories(fw::HostRoot::ToHost(folder));
    BundleWriter::WrittenBundle written;
    std::string error;
    ASSERT_TRUE(BundleWriter::Write(contents, fw::HostRoot::ToHost(folder), written, error)) << error;
    fw::SetExecutableFileForTests(testsupport::SystemPath(written.executable));
  }

  MorvexWindow& Launch() {
    MorvexWindow& window = MorvexWindow::Instance();
    window.Open();
    return window;
  }

  testsupport::TempFolder root_;
};

// text and data map field numbers to setup text and data fields. The other members are the
// captions, visibility and alignment that the dressed window should show.
struct DressCase {
  const char* name;
  std::map<int, std::string> text;  // no TextData at all when empty
  std::map<int, std::string> data;
  const char* title;
  const char* quit;
  const char* install;
  const char* info;  // nullptr: the Info button stays hidden
  const char* url;   // nullptr: the link stays hidden
  bool picture;
  bool centred;
};

TEST_F(StartupSequence, DressesTheWindowFromTheSetup) {
  // Text field 6 relabels the buttons by the position of its "|"-separated entries: entry 1 is
  // Quit, 2 is Install and 6 is Info. An empty entry keeps the default caption and a blank one is
  // used as is. A non-empty field 5 shows Info, field 9 is the title, and field 4's link text wins
  // over field 3.
  const DressCase cases[] = {
      {"no setup text", {}, {}, "Install", "Quit", "Install", nullptr, nullptr, false, false},
      {"labels and information text",
       {{5, "About|this"}, {6, "|Leave|Go||||More"}, {9, "Product Setup"}},
       {},
       "Product Setup",
       "Leave",
       "Go",
       "More",
       nullptr,
       false,
       false},
      {"empty labels keep the captions",
       {{5, "About"}, {6, ""}},
       {},
       "Install",
       "Quit",
       "Install",
       "Info",
       nullptr,
       false,
       false},
      {"a blank label is a caption", {{6, "| "}}, {}, "Install", " ", "Install", nullptr, nullptr, false, false},
      {"displayed text only", {{4, "Our site"}}, {}, "Install", "Quit", "Install", nullptr, "Our site", false, false},
      {"actual address only",
       {{3, "www.example.com"}},
       {},
       "Install",
       "Quit",
       "Install",
       nullptr,
       "www.example.com",
       false,
       false},
      {"both link texts",
       {{3, "www.example.com"}, {4, "Visit us"}},
       {},
       "Install",
       "Quit",
       "Install",
       nullptr,
       "Visit us",
       false,
       false},
      {"empty pixel string with a size",
       {{2, "Hello"}},
       {{6, ",64,64"}, {11, "1"}},
       "Install",
       "Quit",
       "Install",
       nullptr,
       nullptr,
       false,
       true},
      {"picture", {{2, "Hello"}}, {{6, kRed2x1}}, "Install", "Quit", "Install", nullptr, nullptr, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh instances, a cleared quit state and a new desktop record.
    fw::DestroyImplicitInstances();
    fw::ResetQuitForTests();
    fw::RecordDesktopForTests(true);
    BundleWriter::BundleContents contents;
    contents.dataFields = c.data;
    contents.dataFields[1] = "unused";  // keeps the data file from being empty
    contents.textFields = c.text;
    WriteBundle(contents);
    // Deleting TextData makes the file absent rather than empty.
    if (c.text.empty())
      std::filesystem::remove(fw::HostRoot::ToHost("/Users/tester/Desktop/Setup.app/Contents/Resources/TextData"));

    MorvexWindow& window = Launch();
    EXPECT_FALSE(fw::QuitRequested());
    EXPECT_TRUE(window.Visible());
    // The request at the start is applied once the dressed window shows.
    EXPECT_EQ(fw::RecordedDesktop().broughtToFront, std::vector<std::string>{c.title});
    EXPECT_EQ(window.Title(), c.title);
    EXPECT_EQ(window.QuitBtn().Caption(), c.quit);
    EXPECT_EQ(window.InstallBtn().Caption(), c.install);
    EXPECT_EQ(window.InfoBtn().Visible(), c.info != nullptr);
    EXPECT_EQ(window.InfoBtn().Caption(), c.info ? c.info : "Info");
    EXPECT_EQ(window.URLLabel().Visible(), c.url != nullptr);
    if (c.url) {
      EXPECT_EQ(window.URLLabel().Text(), c.url);
      EXPECT_EQ(window.fURLDisplayed, c.url);
    }
    // Text field 2 is the message, and a missing field gives an empty label.
    EXPECT_EQ(window.MessageLabel().Text(), c.text.count(2) ? c.text.at(2) : "");
    EXPECT_EQ(window.MessageLabel().TextAlignment() == fw::Label::Alignment::Center, c.centred);
    EXPECT_EQ(window.PictureCanvas().Visible(), c.picture);
    EXPECT_FALSE(window.LogoCanvas().Visible());
    EXPECT_FALSE(window.CopyrightLabel().Visible());
    EXPECT_FALSE(window.ProgressBar1().Visible());
  }
}

TEST_F(StartupSequence, AfterTheExecuteBeforeProgramTheDressedWindowComesUpInFront) {
  BundleWriter::BundleContents contents;
  // Data field 8 names a file shipped in the bundle, which is opened as the program to run before
  // installing.
  contents.dataFields = {{8, "ReadMe.txt"}};
  contents.textFields = {{9, "Product Setup"}};
  contents.extraFiles = {{"ReadMe.txt", "The program the setup opens first.", {}}};
  WriteBundle(contents);
  int64_t now = 0;
  // The first function is the clock. The second advances it, and on its first call it puts the
  // program's done answer on the clipboard, so the wait ends with no real time passing.
  fw::SetTestClock([&now] { return now; },
                   [&now] {
                     if (++now == 1) fw::Clipboard().SetText("VornelDone:");
                   });
  MorvexWindow& window = Launch();
  // Clearing the test clock right after the launch keeps later tests on the real clock.
  fw::SetTestClock({}, {});
  EXPECT_TRUE(window.Widget()->isVisible());
  EXPECT_EQ(fw::RecordedDesktop().openedDocuments.size(), 1u);
  // There are two front requests, but only the dressed window is brought to front, once.
  EXPECT_EQ(fw::RecordedDesktop().frontRequests, 2);
  EXPECT_EQ(fw::RecordedDesktop().broughtToFront, std::vector<std::string>{"Product Setup"});
}

// The lowest row holding ink (a pixel clearly darker than the white around it) in the rows
// [top, top + height) and columns [left, left + width) of `image`, counted from `top`; -1 when none.
int LowestInkRow(const QImage& image, int left, int top, int width, int height) {
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x)
      if (qGray(image.pixel(left + x, top + y)) < 160) return y;
  return -1;
}

TEST_F(StartupSequence, TheDressedWindowShowsTheCopyrightLineWhole) {
  const std::string copyright = "(c) 2026 Jyg Quality Goods";  // descenders: j, y, g, Q
  BundleWriter::BundleContents contents;
  contents.dataFields = {{1, "unused"}};
  contents.textFields = {{2, "Welcome to the product."}, {8, copyright}, {9, "Product Setup"}};
  WriteBundle(contents);
  MorvexWindow& window = Launch();
  ASSERT_TRUE(window.CopyrightLabel().Visible());

  const QImage shot = window.Widget()->grab().toImage();
  // The screenshot is kept in the test artifacts folder for inspection.
  std::filesystem::create_directories(VORNEL_TEST_ARTIFACTS);
  shot.save(QString::fromStdString(std::string(VORNEL_TEST_ARTIFACTS) + "/dressed-window.png"));

  // The same line drawn with the label's font where nothing cuts it off.
  const fw::Label& label = window.CopyrightLabel();
  // Four times the label's height leaves room below, so no part of the line is clipped.
  QImage free(label.Width(), 4 * label.Height(), QImage::Format_RGB32);
  free.fill(Qt::white);
  {
    QPainter painter(&free);
    painter.setFont(label.Widget()->font());
    painter.setPen(Qt::black);
    painter.drawText(free.rect(), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(copyright));
  }
  const int wholeLine = LowestInkRow(free, 0, 0, free.width(), free.height());
  ASSERT_GE(wholeLine, 0);
  EXPECT_LT(wholeLine, label.Height()) << "the line is taller than its label";
  // When the lowest ink row in the free drawing matches the one in the label's area of the
  // screenshot, the label shows the bottom of the line whole.
  EXPECT_EQ(LowestInkRow(shot, label.Left(), label.Top(), label.Width(), label.Height()), wholeLine);
}

TEST_F(StartupSequence, APictureThatCannotBeBuiltIsReportedOnceAndLeftOut) {
  BundleWriter::BundleContents contents;
  // Data field 4 has width 0, so that picture cannot be built. Fields 6 and 9 hold the valid 2×1
  // picture.
  contents.dataFields = {{4, "FF0000,0,5"}, {6, kRed2x1}, {9, kRed2x1}};
  contents.textFields = {{8, "(c) Makers"}};
  WriteBundle(contents);
  testsupport::ScriptedUser user;
  // Btn3 answers the single failure message.
  user.Press("Btn3");
  MorvexWindow& window = Launch();
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_TRUE(user.Seen()[0].Shows(kMessage39));
  // Only the failed picture is left out. The picture and a 2-pixel-wide backdrop still appear, the
  // picture canvas draws its backdrop with transparency 1 and the window's with 0, and the
  // start-up does not quit.
  EXPECT_FALSE(window.LogoCanvas().Visible());
  EXPECT_TRUE(window.PictureCanvas().Visible());
  ASSERT_NE(window.Backdrop(), nullptr);
  EXPECT_EQ(window.Backdrop()->Width(), 2);
  EXPECT_EQ(window.PictureCanvas().Backdrop()->Transparent(), 1);
  EXPECT_EQ(window.Backdrop()->Transparent(), 0);
  EXPECT_TRUE(window.CopyrightLabel().Visible());
  EXPECT_EQ(window.CopyrightLabel().Text(), "(c) Makers");
  EXPECT_FALSE(fw::QuitRequested());
}

TEST_F(StartupSequence, ALaunchFromTheTemporaryFolderStopsBeforeAnythingElse) {
  // A copy placed in the temporary folder, in a folder named 1234.
  const std::string copy = fw::SpecialFolder::Temporary().NativePath() + "/1234";
  struct Case {
    const char* name;
    bool handOver;
    bool firstPart;
  };
  // Each case lacks one of the two things the relocated-copy test below supplies together: the
  // split setup's Data#1 and the SourceFolder hand-over.
  const Case cases[] = {
      {"a plain installer", false, false},
      {"a split setup's copy without a hand-over", false, true},
      {"a hand-over beside an installer that is not split", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::DestroyImplicitInstances();
    fw::ResetQuitForTests();
    fw::RecordDesktopForTests(true);
    // No Applications folder and no setup data: the probe or the reader would each add a message.
    std::filesystem::remove_all(fw::HostRoot::ToHost("/Applications"));
    std::filesystem::remove_all(fw::HostRoot::ToHost(copy));
    BundleWriter::BundleContents contents;
    if (c.firstPart) contents.extraFiles = {{"Data#1", "first part", {}}};
    WriteBundle(contents, copy);
    // substr(1) drops the leading "/" so the path is taken relative to the host root. The file
    // holds the Desktop folder path.
    if (c.handOver) root_.Write(copy.substr(1) + "/SourceFolder", "/Users/tester/Desktop/");
    testsupport::ScriptedUser user;
    user.Press("OK");
    MorvexWindow& window = Launch();
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_TRUE(user.Seen()[0].Shows("Drag the installer out of the Downloads folder before running it."));
    // The stop quits with code 0, without showing the window and before any front request.
    EXPECT_TRUE(fw::QuitRequested());
    EXPECT_EQ(fw::QuitCode(), 0);
    EXPECT_FALSE(window.Visible());
    EXPECT_EQ(fw::RecordedDesktop().frontRequests, 0);
  }
}

TEST_F(StartupSequence, ARelocatedCopyWithItsHandOverGoesOnToTheChecks) {
  const std::string copy = fw::SpecialFolder::Temporary().NativePath() + "/1234";
  std::filesystem::remove_all(fw::HostRoot::ToHost("/Applications"));
  BundleWriter::BundleContents contents;
  contents.extraFiles = {{"Data#1", "first part", {}}};
  WriteBundle(contents, copy);
  root_.Write(copy.substr(1) + "/SourceFolder", "/Users/tester/Desktop/");
  testsupport::ScriptedUser user;
  user.Press("OK");
  Launch();
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_TRUE(user.Seen()[0].Shows("Cannot Install\n\nAn Administrator account is required to run this installer."));
  // The copy passes the temporary-folder check, so the administrator check's message is the only
  // one, since Applications is missing. The front request made at the start is recorded.
  EXPECT_EQ(fw::RecordedDesktop().frontRequests, 1);
}

// Counts the times a widget is shown, so that a window shown and hidden again is caught too.
class ShowCounter : public QObject {
 public:
  int shown = 0;

 protected:
  // Returning false lets every event, Show included, go on to the widget.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shown;
    return false;
  }
};

TEST_F(StartupSequence, AStartUpThatQuitsShowsOneMessageAndNeverTheWindow) {
  const std::string admin = "Cannot Install\n\nAn Administrator account is required to run this installer.";
  struct Case {
    const char* name;
    bool applications;
    bool data;
    const char* minOS;
    const char* programsText;  // what the execute-before program puts on the clipboard
    std::string message;
    bool programOpened;
  };
  const Case cases[] = {
      // With Data missing too, the administrator check must come first: only its message shows.
      {"no Applications folder", false, false, "", "", admin, false},
      // Nothing was read, so the setup's own failure label is not there to replace the text.
      {"no setup data", true, false, "", "", "Installation Failed", false},
      {"system too old", true, true, "MacOS11.0", "", "Mac OS X 11.0 or later is required.", false},
      {"execute-before abort", true, true, "", "VornelAbort:Not on this machine.", "Not on this machine.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::DestroyImplicitInstances();
    fw::ResetQuitForTests();
    fw::RecordDesktopForTests(true);
    // Version 10.15 makes the MacOS11.0 token fail in the system case.
    fw::SetEmulatedMacOSVersion("10.15");
    if (!c.applications) std::filesystem::remove_all(fw::HostRoot::ToHost("/Applications"));
    BundleWriter::BundleContents contents;
    contents.dataFields = {{2, "1"}, {8, "ReadMe.txt"}};
    // Text field 6 puts "Custom failure" at entry 13, field 9 holds a title that must never
    // appear, and field 24 holds the case's minimum-OS token.
    contents.textFields = {{6, "|||||||||||||Custom failure"}, {9, "Never shown"}, {24, c.minOS}};
    contents.extraFiles = {{"ReadMe.txt", "The program the setup opens first.", {}}};
    WriteBundle(contents);
    if (!c.data)
      std::filesystem::remove(fw::HostRoot::ToHost("/Users/tester/Desktop/Setup.app/Contents/Resources/Data"));
    // The program answers at once; a program that is never opened is never waited for.
    int64_t now = 0;
    // The program's answer goes on the clipboard at the first tick. "VornelAbort:" followed by a
    // text makes that text the message.
    fw::SetTestClock([&now] { return now; },
                     [&now, &c] {
                       if (++now == 1) fw::Clipboard().SetText(c.programsText);
                     });
    testsupport::ScriptedUser user;
    user.Press("OK");

    MorvexWindow& window = MorvexWindow::Instance();
    // The filter is installed before Open, so a show followed by a hide is still counted.
    ShowCounter counter;
    window.Widget()->installEventFilter(&counter);
    window.Open();

    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_TRUE(user.Seen()[0].Shows(c.message));
    EXPECT_TRUE(fw::QuitRequested());
    EXPECT_EQ(fw::QuitCode(), 0);
    EXPECT_EQ(counter.shown, 0);
    EXPECT_FALSE(window.Widget()->isVisible());
    // The title keeps its default, so the window was never dressed, not even after the abort.
    EXPECT_EQ(window.Title(), "Install");
    EXPECT_EQ(fw::RecordedDesktop().openedDocuments.size(), c.programOpened ? 1u : 0u);
    // The clock only advances while the program is awaited, so time moved exactly when the program
    // was opened.
    EXPECT_EQ(now > 0, c.programOpened);
    window.Widget()->removeEventFilter(&counter);
    std::filesystem::create_directories(fw::HostRoot::ToHost("/Applications"));
  }
  fw::SetTestClock({}, {});
}

}  // namespace
