/*
 * Tests the yes/no question built on MessageModal: how ViewConst::MessageModalStartSize sizes the
 * window by the length of its text, which answers count as yes or no, and how the question travels
 * through GlobalsLm::gErrorString and gConflictType. GlobalsLm::YesNoDlg puts the text and code
 * 999 in place before asking and sets the code back to 0 afterwards. ViewConst::YesNoDialog takes
 * a code and, for 999, asks whatever gErrorString holds, falling back to a fixed text for an empty
 * string or a code without a table row. ScriptedUser steps inspect the shown window and then
 * answer it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/ui/Application.h"
#include "library/Globals.h"
#include "library/MessageModal.h"
#include "library/YesNoQuestion.h"
#include "tests/dialogs/DialogDesign.h"
#include "tests/support/LibraryStarted.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedUser.h"

namespace {

using YesNoQuestion = testsupport::LibraryStarted;

// What the sizing gives a new message window.
struct Fitted {
  // Text width is always the window width minus 40, text height the window height minus 66, and
  // the button top the window height minus 40. With the text at 20,14 that leaves 20 on each side.
  int windowWidth, windowHeight, textWidth, textHeight, buttonTop;
  std::vector<int> buttonLefts;  // Btn1, Btn2, Btn3
};
// The three buttons stand 92 apart, with the last ending 20 from the right edge: in the 322-wide
// window Btn3 is at 322 - 100 = 222, Btn2 at 130 and Btn1 at 38.
const Fitted kSmall{322, 93, 282, 27, 53, {38, 130, 222}};
const Fitted kNarrower{512, 193, 472, 127, 153, {228, 320, 412}};
// kTaller and kTallest keep kDesign's width and only add 100 and 200 to the height.
const Fitted kDesign{572, 243, 532, 177, 203, {288, 380, 472}};
const Fitted kTaller{572, 343, 532, 277, 303, {288, 380, 472}};
const Fitted kTallest{572, 443, 532, 377, 403, {288, 380, 472}};

void ExpectFitted(const MessageModal& window, const Fitted& want) {
  EXPECT_EQ(window.Width(), want.windowWidth);
  EXPECT_EQ(window.Height(), want.windowHeight);
  EXPECT_EQ(dialogtest::Bounds(window.MessageText()), (std::vector<int>{20, 14, want.textWidth, want.textHeight}));
  std::vector<int> lefts;
  // All three buttons keep 80 by 20 at every size.
  for (const fw::PushButton* button : {&window.Btn1(), &window.Btn2(), &window.Btn3()}) {
    lefts.push_back(button->Left());
    EXPECT_EQ(button->Top(), want.buttonTop);
    EXPECT_EQ(button->Width(), 80);
    EXPECT_EQ(button->Height(), 20);
  }
  EXPECT_EQ(lefts, want.buttonLefts);
}

TEST_F(YesNoQuestion, TheWindowFitsTheLengthOfTheText) {
  struct Case {
    const char* name;
    std::string text;
    const Fitted& fitted;
  };
  const std::string x39(39, 'x');
  std::string accented39;
  for (int i = 0; i < 39; ++i) accented39 += "\xC3\xA9";  // 78 bytes, 39 characters
  // Up to 39 characters gives kSmall, 40 to 199 kNarrower, 200 to 400 kDesign, 401 to 600 kTaller
  // and anything longer kTallest. A line feed forces kNarrower even in a 39-character text, while
  // carriage returns do not.
  const Case cases[] = {
      {"the fallback text, 15 characters", "UNKNOWN ERROR. ", kSmall},
      {"39 characters on one line", x39, kSmall},
      {"39 characters counted as characters, not bytes", accented39, kSmall},
      {"39 characters broken by carriage returns only", "Insert\rthe\rnext\rdisc\rand\rpress\rYes.  ", kSmall},
      {"39 characters holding a line feed", x39.substr(0, 20) + "\n" + x39.substr(0, 18), kNarrower},
      {"40 characters", std::string(40, 'x'), kNarrower},
      {"79 characters", std::string(79, 'x'), kNarrower},
      {"199 characters", std::string(199, 'x'), kNarrower},
      {"200 characters", std::string(200, 'x'), kDesign},
      {"400 characters", std::string(400, 'x'), kDesign},
      {"401 characters", std::string(401, 'x'), kTaller},
      {"600 characters", std::string(600, 'x'), kTaller},
      {"601 characters", std::string(601, 'x'), kTallest},
      {"a very long text", std::string(100000, 'x'), kTallest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageModal window;
    // MessageModalStartSize sizes a fresh window from the text alone, before the window is shown.
    ViewConst::MessageModalStartSize(window, c.text);
    ExpectFitted(window, c.fitted);
  }
}

TEST_F(YesNoQuestion, YesAndReturnAnswerTrueNoAndEscapeFalse) {
  struct Case {
    const char* name;
    testsupport::ScriptedUser::Step answer;
    bool expected;
  };
  // Yes is Btn2 and No is Btn3; Return answers yes, Escape answers no, and quitting the
  // application mid-question counts as no.
  const Case cases[] = {
      {"Yes", [](fw::Window& w) { testsupport::PressControl(w, "Btn2"); }, true},
      {"No", [](fw::Window& w) { testsupport::PressControl(w, "Btn3"); }, false},
      {"Return", [](fw::Window& w) { testsupport::PressKey(w, Qt::Key_Return); }, true},
      {"Escape", [](fw::Window& w) { testsupport::PressKey(w, Qt::Key_Escape); }, false},
      {"the application quits while asking", [](fw::Window&) { fw::Quit(0); }, false},
  };
  const std::string question = "Please insert the disc \"Sample 2\" and press Yes, or No to stop the install.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The quit case leaves the application quitting, so the quit state is reset before every case
    // and once more after the loop.
    fw::ResetQuitForTests();
    // A stale value shows that YesNoDlg writes the question into gErrorString instead of using
    // what was already there.
    GlobalsLm::gErrorString = "left over";
    testsupport::ScriptedUser user;
    user.Then([&](fw::Window& w) {
      // The question travels as the pending custom message.
      EXPECT_EQ(GlobalsLm::gConflictType, 999);
      EXPECT_EQ(GlobalsLm::gErrorString, question);
      c.answer(w);
    });
    EXPECT_EQ(GlobalsLm::YesNoDlg(question), c.expected);
    // After the answer the code is back at 0, but the question remains in gErrorString.
    EXPECT_EQ(GlobalsLm::gConflictType, 0);
    EXPECT_EQ(GlobalsLm::gErrorString, question);
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].title, "Confirmation");
    // The texts read Yes, then the question, then No.
    EXPECT_EQ(user.Seen()[0].texts, (std::vector<std::string>{"Yes", question, "No"}));
  }
  fw::ResetQuitForTests();
}

TEST_F(YesNoQuestion, TheWindowIsShownFittedWithYesInTheMiddleAndNoOnTheRight) {
  const std::string question(79, 'q');
  GlobalsLm::gErrorString = question;
  testsupport::ScriptedUser user;
  user.Then([](fw::Window& w) {
        auto& window = static_cast<MessageModal&>(w);
        ExpectFitted(window, kNarrower);
        dialogtest::ExpectControls(window,
                                   {
                                       {"Btn2", {320, 153, 80, 20}, "Yes", true, false, 0},
                                       {"MessageText", {20, 14, 472, 127}, std::string(79, 'q'), false, false, 1},
                                       {"Btn3", {412, 153, 80, 20}, "No", false, true, 2},
                                       {"Btn1", {228, 153, 80, 20}, "Btn1", false, false, 4, false},
                                   });
        // The question gets its own MessageModal, not the shared Instance.
        EXPECT_NE(&window, &MessageModal::Instance());
      })
      .Press("Btn2");
  // Code 999 makes YesNoDialog ask whatever gErrorString holds, and pressing Btn2 answers true.
  EXPECT_TRUE(ViewConst::YesNoDialog(999));
}

TEST_F(YesNoQuestion, EmptyOrMissingTextsAskTheFallbackAndTheLengthIsTakenBeforeConversion) {
  struct Case {
    const char* name;
    int64_t code;
    std::string errorString;
    std::string shown;
    const Fitted& fitted;
  };
  // 40 characters, two of which have no MacRoman form and are not shown: 38 would fit the small window.
  const std::string arrows = "Replace the old version \xE2\x86\x92 new one \xE2\x87\x92 now?";
  const Case cases[] = {
      {"code 999 with an empty text", 999, "", "UNKNOWN ERROR. ", kSmall},
      {"a code without a row", 13, "ignored", "UNKNOWN ERROR. ", kSmall},
      {"a row of the table", 36, "ignored", "FILE ALREADY EXISTS.\n\nA file already exists at this path: ", kNarrower},
      {"characters lost in the conversion still count", 999, arrows, "Replace the old version  new one  now?",
       kNarrower},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalsLm::gErrorString = c.errorString;
    testsupport::ScriptedUser user;
    user.Then([&](fw::Window& w) {
          auto& window = static_cast<MessageModal&>(w);
          EXPECT_EQ(window.MessageText().Text(), c.shown);
          ExpectFitted(window, c.fitted);
        })
        .Press("Btn3");
    // No answers false in every case, and a call by code leaves gErrorString untouched and the
    // code at 0.
    EXPECT_FALSE(ViewConst::YesNoDialog(c.code));
    EXPECT_EQ(GlobalsLm::gErrorString, c.errorString);
    EXPECT_EQ(GlobalsLm::gConflictType, 0);
  }
}

TEST_F(YesNoQuestion, ScreenshotOfAQuestion) {
  testsupport::ScriptedUser user;
  user.Then([](fw::Window& w) { testsupport::KeepScreenshot(w, "yes-no-question"); }).Press("Btn2");
  GlobalsLm::YesNoDlg("Please insert the disc \"Sample Product 2\" and press Yes to go on, or No to stop.");
}

}  // namespace
