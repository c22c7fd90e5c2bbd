/*
 * Tests the MessageModal window: its state as constructed, its design geometry and tab order, how
 * a button press records the button's caption in fBtnName and hides the window, and the reuse of
 * the shared instance. Each modal test first scripts its user with testsupport::ScriptedUser and
 * only then calls ViewConst::DoShowModal, which plays the script while the window is up. Every
 * script ends with a press that closes the window, so that the modal call returns.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <string>
#include <vector>

#include "library/MessageModal.h"
#include "tests/support/ScriptedUser.h"

namespace {

// Collects names in the window's own control order, which the tests compare against the design
// order.
std::vector<std::string> ControlNames(const fw::Window& window) {
  std::vector<std::string> names;
  for (const auto& control : window.Controls()) names.push_back(control->Name());
  return names;
}

TEST(MessageModal, FreshWindowHasTheDesignStateAndLeavesTheRolesToTheCaller) {
  MessageModal window;
  EXPECT_EQ(window.Title(), "Error Message");
  EXPECT_FALSE(window.HasCloseButton());
  // The order is Btn2, MessageText, Btn3, Btn1, which is not the numeric order of the buttons.
  EXPECT_EQ(ControlNames(window), (std::vector<std::string>{"Btn2", "MessageText", "Btn3", "Btn1"}));
  for (fw::PushButton* button : {&window.Btn1(), &window.Btn2(), &window.Btn3()}) {
    SCOPED_TRACE(button->Name());
    // A fresh button's caption is its own name, and neither role is set, so a caller must give it
    // both a caption and its default or cancel role.
    EXPECT_EQ(button->Caption(), button->Name());
    EXPECT_FALSE(button->Default());
    EXPECT_FALSE(button->Cancel());
    EXPECT_TRUE(button->Visible());
  }
  // fBtnName stays empty until a press stores a caption.
  EXPECT_EQ(window.fBtnName, "");
}

// The yes/no question sizes its window from these figures.
TEST(MessageModal, DesignFiguresAndTabOrder) {
  MessageModal window;
  EXPECT_EQ(window.Width(), 572);
  EXPECT_EQ(window.Height(), 243);
  struct Bounds {
    const char* name;
    int left, top, width, height;
  };
  // The buttons sit 92 apart, each 80 wide with a 12 gap, and Btn3's right edge at 472 + 80 = 552
  // lines up with the text's 20 + 532, leaving a 20 margin in the 572 width.
  const Bounds bounds[] = {{"Btn2", 380, 203, 80, 20},
                           {"MessageText", 20, 14, 532, 177},
                           {"Btn3", 472, 203, 80, 20},
                           {"Btn1", 288, 203, 80, 20}};
  for (const auto& b : bounds) {
    SCOPED_TRACE(b.name);
    const fw::Control& control = *window.ControlByName(b.name);
    EXPECT_EQ((std::vector<int>{control.Left(), control.Top(), control.Width(), control.Height()}),
              (std::vector<int>{b.left, b.top, b.width, b.height}));
  }
  // The window must be shown before any key clicks can move focus between its controls.
  window.Show();
  std::vector<std::string> order;
  // The text control never takes focus, so four Tabs over three buttons end back on Btn2 and show
  // the wrap.
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(window.Widget(), Qt::Key_Tab);
    order.push_back(window.Widget()->focusWidget()->objectName().toStdString());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Btn2", "Btn3", "Btn1", "Btn2"}));
}

TEST(MessageModal, APressStoresTheCallersCaptionAndEndsTheModal) {
  MessageModal window;
  window.Btn3().SetCaption("OK");
  testsupport::ScriptedUser user;
  // The press stores the caption "OK", not the name "Btn3", and hides the window, which ends the
  // modal.
  user.Press("Btn3");
  ViewConst::DoShowModal(window);
  EXPECT_EQ(window.fBtnName, "OK");
  EXPECT_FALSE(window.Visible());
}

TEST(MessageModal, AHiddenButtonCannotEndTheModal) {
  MessageModal window;
  window.Btn1().SetCaption("Yes");
  window.Btn1().SetVisible(false);
  window.Btn3().SetCaption("No");
  testsupport::ScriptedUser user;
  // Then runs its step while the modal is up: pushing the hidden Btn1 leaves the window visible,
  // and the later press on Btn3 ends the modal with "No".
  user.Then([](fw::Window& w) {
        static_cast<MessageModal&>(w).Btn1().Push();
        EXPECT_TRUE(w.Visible());
      })
      .Press("Btn3");
  ViewConst::DoShowModal(window);
  EXPECT_EQ(window.fBtnName, "No");
}

TEST(MessageModal, ReturnAndEscapePressOnlyTheButtonsGivenThoseRoles) {
  struct Case {
    const char* name;
    bool btn3Default, btn1Cancel;
    bool useReturn;
    const char* expected;  // "" when the key must leave the window up
  };
  const Case cases[] = {
      {"Return presses the default button", true, false, true, "OK"},
      {"Escape presses the cancel button", true, true, false, "Cancel"},
      {"Escape without a cancel button does nothing", true, false, false, ""},
      {"Return without a default button does nothing", false, true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageModal window;
    window.Btn1().SetCaption("Cancel");
    window.Btn1().SetCancel(c.btn1Cancel);
    window.Btn2().SetCaption("Other");
    window.Btn3().SetCaption("OK");
    window.Btn3().SetDefault(c.btn3Default);
    testsupport::ScriptedUser user;
    if (c.useReturn) {
      user.Return();
    } else {
      user.Escape();
    }
    // When the key changed nothing, pressing Btn2 ends the modal, and "Other" in fBtnName then
    // proves the key pressed no button.
    if (*c.expected == '\0') user.Press("Btn2");  // the key left the window up; answer it
    ViewConst::DoShowModal(window);
    EXPECT_EQ(window.fBtnName, *c.expected ? c.expected : "Other");
  }
}

TEST(MessageModal, TheSharedWindowIsReusedWithWhatItsLastUseLeft) {
  // Instance gives the same object on every call, so the title and fBtnName set by one use carry
  // into the next.
  MessageModal& first = MessageModal::Instance();
  first.SetTitle("Information Message");
  first.Btn3().SetCaption("OK");
  {
    testsupport::ScriptedUser user;
    user.Press("Btn3");
    ViewConst::DoShowModal(first);
  }

  MessageModal& second = MessageModal::Instance();
  EXPECT_EQ(&second, &first);
  EXPECT_EQ(second.Title(), "Information Message");
  EXPECT_EQ(second.fBtnName, "OK");

  // A separately constructed window does not share that state and starts from the design values.
  MessageModal fresh;
  EXPECT_NE(&fresh, &first);
  EXPECT_EQ(fresh.Title(), "Error Message");
  EXPECT_EQ(fresh.fBtnName, "");
}

}  // namespace
