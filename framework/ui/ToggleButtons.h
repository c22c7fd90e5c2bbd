#pragma once
#include <string>

#include "framework/ui/Control.h"

class QWidget;
class QAbstractButton;

namespace fw {

// A captioned control that is on or off: the common part of radio buttons and check boxes.
class ToggleButton : public Control {
 public:
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // True when selected (a radio button) or ticked (a check box).
  bool Value() const;

  std::string Text() const override { return caption_; }

 protected:
  ToggleButton(std::string name, int index, QAbstractButton* button);
  QAbstractButton* button_;

 private:
  std::string caption_;
};

// A radio button. The radio buttons placed directly on one window form one group: selecting
// one clears the one selected before, and a person can move the selection but never clear it.
class RadioButton : public ToggleButton {
 public:
  RadioButton(QWidget* parent, std::string name, int index = -1);
  // Selecting clears the group's other buttons; code may also clear the selected one.
  void SetValue(bool value);
};

// A check box, ticked or not, independent of every other box.
class CheckBox : public ToggleButton {
 public:
  CheckBox(QWidget* parent, std::string name, int index = -1);
  void SetValue(bool value);
};

}  // namespace fw
