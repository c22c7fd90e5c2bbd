/*
 * Tests fw::Window through gtest and real Qt widgets, one behaviour per test and often as a table
 * of named cases run under SCOPED_TRACE. A testsupport::ScriptedUser queues answers (presses, keys
 * and callbacks) before ShowModal, and the modal consumes them in order, so each modal test
 * returns instead of blocking. Small fw::Window subclasses build their controls in the constructor
 * and are then inspected through both the framework accessors and the underlying QWidget. Front
 * requests and shown texts are checked through the recording hooks and the limits in the
 * framework's UI headers.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/ui/Application.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/Label.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/ShownText.h"
#include "framework/ui/Window.h"
#include "tests/support/ScriptedUser.h"

namespace {

// A small dialog in the way the installer builds its own: buttons store their caption and hide.
class TwoButtonWindow : public fw::Window {
 public:
  // Caption of the last button pressed; stays empty until a handler runs, which the failure tests
  // rely on.
  std::string pressed;
  TwoButtonWindow() {
    SetSize(300, 120);
    SetTitle("Question");
    auto& text = AddControl<fw::Label>("Text");
    text.SetText("<b>not bold</b>");
    for (const char* name : {"Yes", "No"}) {
      auto& button = AddControl<fw::PushButton>(name);
      button.SetCaption(name);
      // The handler captures the control by reference, so the window must keep each control at one
      // address for as long as it lives.
      button.Action = [this, &button] {
        pressed = button.Caption();
        // Hiding is what lets ShowModal return, as the first test checks.
        Hide();
      };
    }
  }
  // Looks the named control up and returns it as a push button; the tests only ever pass "Yes" or
  // "No".
  fw::PushButton& Button(const std::string& name) { return ControlAs<fw::PushButton>(name); }
};

TEST(Window, ScriptedPressRunsTheRealHandlerAndEndsTheModal) {
  TwoButtonWindow window;
  testsupport::ScriptedUser user;
  user.Press("No");
  window.ShowModal();
  EXPECT_EQ(window.pressed, "No");
  EXPECT_FALSE(window.Visible());
  // Seen keeps one entry per modal the scripted user answered, with its title.
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_EQ(user.Seen()[0].title, "Question");
}

// The three flags make Yes the default, make No the cancel button and hide No.
struct KeyCase {
  const char* name;
  bool yesDefault, noCancel, hideNo;
  int key;
  const char* expected;  // "" when the key must do nothing
};

TEST(Window, ReturnAndEscapeRespectTheButtonRoles) {
  const KeyCase cases[] = {
      {"Return presses the default", true, false, false, Qt::Key_Return, "Yes"},
      {"Escape presses the cancel button", true, true, false, Qt::Key_Escape, "No"},
      {"Escape without a cancel button does nothing", true, false, false, Qt::Key_Escape, ""},
      {"a hidden cancel button is not pressed", true, true, true, Qt::Key_Escape, ""},
      {"Return without a default does nothing", false, false, false, Qt::Key_Return, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoButtonWindow window;
    window.Button("Yes").SetDefault(c.yesDefault);
    window.Button("No").SetCancel(c.noCancel);
    window.Button("No").SetVisible(!c.hideNo);
    testsupport::ScriptedUser user;
    // Queued first, so the key is delivered before any fallback press below.
    user.Then([&](fw::Window& w) { testsupport::PressKey(w, c.key); });
    if (*c.expected == '\0') user.Press("Yes");  // the key left the window up; answer it
    window.ShowModal();
    // An empty expectation means the fallback answer, so a key that wrongly pressed No still fails
    // here.
    EXPECT_EQ(window.pressed, *c.expected ? c.expected : "Yes");
  }
}

TEST(Window, SettingADefaultButtonTakesTheRoleFromTheOthers) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> steps;  // button, Default set to
    std::string expected;                               // the one default button; "" for none
  };
  const std::vector<Case> cases = {
      {"a second default takes the role", {{"Yes", true}, {"No", true}}, "No"},
      {"and gives it back", {{"Yes", true}, {"No", true}, {"Yes", true}}, "Yes"},
      {"clearing another button keeps the default", {{"Yes", true}, {"No", false}}, "Yes"},
      {"clearing the default leaves none", {{"Yes", true}, {"Yes", false}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoButtonWindow window;
    // Steps run in order, so the last button set to true holds the role; for example, Yes then No
    // leaves only No as the default.
    for (const auto& [button, value] : c.steps) window.Button(button).SetDefault(value);
    for (const std::string name : {"Yes", "No"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(window.Button(name).Default(), name == c.expected);
      // The framework flag and the QPushButton's own flag must agree, or the drawn default would
      // differ from the one Return presses.
      EXPECT_EQ(static_cast<QPushButton*>(window.Button(name).Widget())->isDefault(), name == c.expected);  // drawn
    }
    testsupport::ScriptedUser user;
    // Return presses whatever button is currently the default.
    user.Return();
    if (c.expected.empty()) user.Press("Yes");  // Return left the window up; answer it
    window.ShowModal();
    EXPECT_EQ(window.pressed, c.expected.empty() ? "Yes" : c.expected);
  }
}

TEST(Window, WindowManagerCloseDoesNothingWithoutACloseBox) {
  TwoButtonWindow window;
  testsupport::ScriptedUser user;
  user.Then([](fw::Window& w) {
        QCloseEvent close;
        // sendEvent delivers the close synchronously, so the check below sees its outcome while
        // the modal is still running.
        QCoreApplication::sendEvent(w.Widget(), &close);
        EXPECT_TRUE(w.Visible());
      })
      .Press("Yes");
  window.ShowModal();
  EXPECT_EQ(window.pressed, "Yes");
}

TEST(Window, AModalWithoutAnAnswerFailsInsteadOfHanging) {
  TwoButtonWindow window;
  // With nothing queued, ShowModal must report a nonfatal failure mentioning "unexpected modal"
  // and leave the window hidden rather than wait forever.
  EXPECT_NONFATAL_FAILURE(window.ShowModal(), "unexpected modal");
  EXPECT_FALSE(window.Visible());
}

TEST(Window, PressingAHiddenOrDisabledControlFails) {
  for (bool hide : {true, false}) {
    TwoButtonWindow window;
    window.Button("No").SetVisible(!hide);
    // Each pass breaks exactly one condition: hidden but enabled, or visible but disabled.
    window.Button("No").SetEnabled(hide);  // hidden, or visible but disabled
    testsupport::ScriptedUser user;
    user.Press("No");
    EXPECT_NONFATAL_FAILURE(window.ShowModal(), "cannot press");
    // The refused press must not reach the real handler.
    EXPECT_EQ(window.pressed, "");
  }
}

TEST(Window, TabFollowsTheTabIndexesNotTheCreationOrder) {
  class ReorderedWindow : public fw::Window {
   public:
    ReorderedWindow() {
      // D shares index 2 with C but is hidden, so the Tab cycle is B(1), C(2), A(3) and then wraps
      // back to B.
      const std::pair<const char*, int> buttons[] = {{"A", 3}, {"B", 1}, {"C", 2}, {"D", 2}};
      for (const auto& [name, tabIndex] : buttons) AddControl<fw::PushButton>(name).SetTabIndex(tabIndex);
      AddControl<fw::Label>("Text").SetTabIndex(0);  // a label takes no focus
      ControlByName("D")->SetVisible(false);         // nor does a hidden control
    }
  } window;
  // Uses the object name of the focused widget, which the label test shows is set to the control's
  // name.
  const auto focused = [&window] { return window.Widget()->focusWidget()->objectName().toStdString(); };
  std::vector<std::string> forward;
  for (int i = 0; i < 4; ++i) {
    testsupport::PressKey(window, Qt::Key_Tab);
    forward.push_back(focused());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"B", "C", "A", "B"}));
  // Backtab from B wraps backwards to A, the highest index.
  QTest::keyClick(window.Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), "A");
}

// A notes-like window: a text that stretches with the window, two buttons in the bottom-right
// corner and a label that stays put.
class ResizableWindow : public fw::Window {
 public:
  // Text is locked to all four edges and both buttons only to the right and bottom, so growing the
  // window by 200 by 200 stretches Text to 850 by 544 and moves Quit from 498,370 to 698,570;
  // Corner keeps 5,5.
  ResizableWindow() {
    SetSize(690, 410);
    SetMinimumSize(690, 410);
    SetResizable(true);
    auto& text = AddControl<fw::Label>("Text");
    text.SetBounds(20, 14, 650, 344);
    text.SetLocks(true, true, true, true);
    AddControl<fw::PushButton>("Quit").SetBounds(498, 370, 80, 20);
    AddControl<fw::PushButton>("OK").SetBounds(590, 370, 80, 20);
    for (const char* name : {"Quit", "OK"}) ControlByName(name)->SetLocks(false, false, true, true);
    AddControl<fw::Label>("Corner").SetBounds(5, 5, 10, 10);
  }
  // Returns left, top, width, height in that order, matching the case tables below.
  std::vector<int> Geometry(const std::string& name) const {
    const fw::Control* c = ControlByName(name);
    return {c->Left(), c->Top(), c->Width(), c->Height()};
  }
};

TEST(Window, LockedControlsFollowAResizeWithinTheMinimum) {
  struct Case {
    const char* name;
    std::function<void(ResizableWindow&)> resize;
    int width, height, minHeight;
    std::vector<int> text, quit, ok;
  };
  // Resizes the QWidget directly and drains the event queue, as a window manager resize would
  // arrive.
  const auto byUser = [](int w, int h) {
    return [w, h](ResizableWindow& window) {
      window.Widget()->resize(w, h);
      QCoreApplication::processEvents();
    };
  };
  // In the third case the code shrinks the height by 200 below the minimum: Text drops from 344 to
  // 144 high, the buttons move up from 370 to 170, and the minimum height becomes 210.
  const Case cases[] = {
      {"the user enlarges it", byUser(890, 610), 890, 610, 410, {20, 14, 850, 544}, {698, 570, 80, 20},
       {790, 570, 80, 20}},
      {"the user cannot shrink it below the minimum", byUser(600, 300), 690, 410, 410, {20, 14, 650, 344},
       {498, 370, 80, 20}, {590, 370, 80, 20}},
      {"a height set by code below the minimum takes effect and becomes the minimum",
       [](ResizableWindow& w) { w.SetHeight(210); }, 690, 210, 210, {20, 14, 650, 144}, {498, 170, 80, 20},
       {590, 170, 80, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResizableWindow window;
    // Shown first, so the resize reaches a visible window.
    window.Show();
    c.resize(window);
    EXPECT_EQ(window.Width(), c.width);
    EXPECT_EQ(window.Height(), c.height);
    EXPECT_EQ(window.MinimumHeight(), c.minHeight);
    EXPECT_EQ(window.Geometry("Text"), c.text);
    EXPECT_EQ(window.Geometry("Quit"), c.quit);
    EXPECT_EQ(window.Geometry("OK"), c.ok);
    EXPECT_EQ(window.Geometry("Corner"), (std::vector<int>{5, 5, 10, 10}));
  }
}

TEST(Window, AFixedSizeWindowIgnoresTheUsersResize) {
  TwoButtonWindow window;
  window.Show();
  // TwoButtonWindow never calls SetResizable, so it must keep the size its constructor set.
  window.Widget()->resize(500, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.Width(), 300);
  EXPECT_EQ(window.Height(), 120);
}

TEST(Window, AFrontRequestMadeWhileTheWindowOpensIsAppliedWhenItShows) {
  class OpeningWindow : public fw::Window {
   public:
    std::function<void(fw::Window&)> onOpen;
    // Called unconditionally, so onOpen has to be assigned before Open.
    void Event_Open() override { onOpen(*this); }
  };
  struct Case {
    const char* name;
    std::function<void(fw::Window&)> onOpen;
    bool requestAfterwards;
    std::vector<std::string> broughtToFront;
  };
  const std::vector<Case> cases = {
      {"request while opening", [](fw::Window&) { fw::BringProcessToFront(); }, false, {"Dressed"}},
      {"request, then hidden", [](fw::Window& w) { fw::BringProcessToFront(); w.Hide(); }, false, {}},
      {"hidden, request, shown again",
       [](fw::Window& w) {
         w.Hide();
         fw::BringProcessToFront();
         w.Show();
       },
       false, {"Dressed"}},
      {"request, then the handler quits", [](fw::Window&) { fw::BringProcessToFront(); fw::Quit(0); }, false, {}},
      {"no request", [](fw::Window&) {}, false, {}},
      {"request once shown", [](fw::Window&) {}, true, {"Dressed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the recorded desktop so each case sees only its own front requests.
    fw::testhooks::ResetAll();
    OpeningWindow window;
    window.SetTitle("Undressed");
    window.onOpen = [&c](fw::Window& w) {
      c.onOpen(w);
      // Renaming after the request proves the front move is recorded once opening finishes, so a
      // request applied early would record "Undressed".
      w.SetTitle("Dressed");  // the window is brought to the front as it shows, not before
    };
    window.Open();
    // Once the window is showing, a request applies at once and records the current title.
    if (c.requestAfterwards) fw::BringProcessToFront();
    EXPECT_EQ(fw::RecordedDesktop().broughtToFront, c.broughtToFront);
  }
}

TEST(Window, LabelsShowMarkupAsPlainText) {
  TwoButtonWindow window;
  auto* label = static_cast<QLabel*>(window.ControlByName("Text")->Widget());
  // Plain text format keeps the markup set by TwoButtonWindow from being rendered as bold.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text().toStdString(), "<b>not bold</b>");
  EXPECT_EQ(label->objectName().toStdString(), "Text");
}

// A title of megabytes ends the X connection, so every text the toolkit is handed is cut
// to what it can show; a text within the limit is shown whole.
TEST(Window, TextsPastTheLimitAreShortenedBeforeTheToolkitGetsThem) {
  const std::string smile = "\U0001F600";  // two UTF-16 units: never cut in half
  struct Case {
    std::string text;
    QString shown;
  };
  // A text of exactly the limit passes unchanged; a longer one keeps limit minus one units and
  // ends in an ellipsis, so the result never exceeds the limit.
  const QString limitOfA(fw::kMaxShownCharacters, 'a');
  const QString cut = QString(fw::kMaxShownCharacters - 1, 'a') + QChar(0x2026);
  // In the last case the limit minus two a's, the emoji (two units) and b total the limit plus
  // one; keeping limit minus one units would split the emoji, so it is dropped whole and the
  // ellipsis follows the a's.
  const std::vector<Case> cases = {
      {std::string(fw::kMaxShownCharacters, 'a'), limitOfA},
      {std::string(fw::kMaxShownCharacters + 1, 'a'), cut},
      {std::string(20'000'000, 'a'), cut},
      {std::string(fw::kMaxShownCharacters - 2, 'a') + smile + "b",
       QString(fw::kMaxShownCharacters - 2, 'a') + QChar(0x2026)},
  };
  for (const Case& c : cases) {
    // Traces the length rather than the text, since one case is twenty million characters.
    SCOPED_TRACE(c.text.size());
    TwoButtonWindow window;
    // Title, label text and button caption go through the same cut, so one expected value covers
    // all three.
    window.SetTitle(c.text);
    window.ControlAs<fw::Label>("Text").SetText(c.text);
    window.Button("Yes").SetCaption(c.text);
    EXPECT_EQ(window.Widget()->windowTitle(), c.shown);
    EXPECT_EQ(static_cast<QLabel*>(window.ControlByName("Text")->Widget())->text(), c.shown);
    EXPECT_EQ(static_cast<QPushButton*>(window.Button("Yes").Widget())->text(), c.shown);
  }
}

}  // namespace
