/*
 * Tests radio buttons and check boxes by real mouse clicks through QTest. Each Rows window holds
 * three radio buttons under the one name "Radio", indexed 0 to 2, and a check box. The radios in a
 * window form one group: a click moves the selection, and code may clear it. A check box toggles
 * on its own, outside the group, and shows its caption unchanged.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <string>
#include <vector>

#include "framework/ui/ToggleButtons.h"
#include "framework/ui/Window.h"

namespace {

class Rows : public fw::Window {
 public:
  Rows() {
    SetSize(200, 200);
    // Same control name with indices 0, 1 and 2; Radio(i) looks each one up by that pair.
    for (int i = 0; i < 3; ++i) AddControl<fw::RadioButton>("Radio", i).SetBounds(10, 10 + 30 * i, 150, 20);
    AddControl<fw::CheckBox>("Box").SetBounds(10, 120, 150, 20);
    Show();
  }
  fw::RadioButton& Radio(int i) const { return ControlAs<fw::RadioButton>("Radio", i); }
  std::vector<bool> Selected() const { return {Radio(0).Value(), Radio(1).Value(), Radio(2).Value()}; }
};

// Clicks 6 pixels from the left edge at half height, on the mark rather than the caption.
void ClickMark(const fw::Control& control) {
  QTest::mouseClick(control.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, control.Height() / 2));
}

TEST(RadioButton, APersonMovesTheSelectionButNeverClearsItCodeMay) {
  Rows window;
  Rows other;
  EXPECT_EQ(window.Selected(), (std::vector<bool>{false, false, false}));
  window.Radio(0).SetValue(true);
  other.Radio(2).SetValue(true);
  ClickMark(window.Radio(1));
  EXPECT_EQ(window.Selected(), (std::vector<bool>{false, true, false}));
  ClickMark(window.Radio(1));
  EXPECT_EQ(window.Selected(), (std::vector<bool>{false, true, false})) << "a second click clears nothing";
  EXPECT_EQ(other.Selected(), (std::vector<bool>{false, false, true})) << "each window is a group of its own";
  // Code may clear the last selection, which a click cannot; the next click must still select
  // within the group.
  window.Radio(1).SetValue(false);
  EXPECT_EQ(window.Selected(), (std::vector<bool>{false, false, false}));
  ClickMark(window.Radio(2));
  EXPECT_EQ(window.Selected(), (std::vector<bool>{false, false, true})) << "the group works after a clear by code";
}

TEST(CheckBox, TicksAndUnticksAloneAndShowsItsCaptionAsWritten) {
  Rows window;
  auto& box = window.ControlAs<fw::CheckBox>("Box");
  box.SetCaption("Fish & Chips");
  EXPECT_EQ(box.Text(), "Fish & Chips");
  // The ampersand is doubled in the widget's text, so Qt shows it literally rather than treating
  // it as a mnemonic marker.
  EXPECT_EQ(static_cast<QAbstractButton*>(box.Widget())->text().toStdString(), "Fish && Chips") << "no mnemonic";
  window.Radio(0).SetValue(true);
  ClickMark(box);
  EXPECT_TRUE(box.Value());
  EXPECT_TRUE(window.Radio(0).Value()) << "a box is no member of the radio group";
  ClickMark(box);
  EXPECT_FALSE(box.Value());
}

}  // namespace
