#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/PushButton.h"
#include "framework/ui/Window.h"

namespace dialogtest {

// One control as a person meets it: place, text, button roles, position in the tab order.
struct ControlDesign {
  std::string name;
  std::vector<int> bounds;  // left, top, width, height
  std::string text;
  bool isDefault = false;
  bool isCancel = false;
  int tabIndex = 0;
  bool visible = true;
};

inline std::vector<int> Bounds(const fw::Control& control) {
  return {control.Left(), control.Top(), control.Width(), control.Height()};
}

// The window's controls, in creation order, against the expected ones.
inline void ExpectControls(const fw::Window& window, const std::vector<ControlDesign>& expected) {
  ASSERT_EQ(window.Controls().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const fw::Control& control = *window.Controls()[i];
    const ControlDesign& want = expected[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(control.Name(), want.name);
    EXPECT_EQ(Bounds(control), want.bounds);
    EXPECT_EQ(control.Text(), want.text);
    EXPECT_EQ(control.TabIndex(), want.tabIndex);
    EXPECT_EQ(control.Visible(), want.visible);
    EXPECT_TRUE(control.Enabled());
    if (const auto* button = dynamic_cast<const fw::PushButton*>(&control)) {
      EXPECT_EQ(button->Default(), want.isDefault);
      EXPECT_EQ(button->Cancel(), want.isCancel);
    }
  }
}

// Places of the named controls, to compare after a resize.
inline std::vector<std::vector<int>> Places(const fw::Window& window, const std::vector<std::string>& names) {
  std::vector<std::vector<int>> places;
  for (const auto& name : names) places.push_back(Bounds(*window.ControlByName(name)));
  return places;
}

}  // namespace dialogtest
