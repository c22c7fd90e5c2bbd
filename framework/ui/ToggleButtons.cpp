#include "framework/ui/ToggleButtons.h"

#include <QCheckBox>
#include <QRadioButton>

#include "framework/ui/ShownText.h"

namespace fw {

ToggleButton::ToggleButton(std::string name, int index, QAbstractButton* button)
    : Control(std::move(name), index, button), button_(button) {}

void ToggleButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  button_->setText(ShownCaption(caption));
}

bool ToggleButton::Value() const { return button_->isChecked(); }

RadioButton::RadioButton(QWidget* parent, std::string name, int index)
    : ToggleButton(std::move(name), index, new QRadioButton(parent)) {
  // Auto-exclusive siblings are the group: a click moves the selection and cannot clear it.
  button_->setAutoExclusive(true);
}

void RadioButton::SetValue(bool value) {
  if (value) {
    button_->setChecked(true);
    return;
  }
  // The toolkit refuses to clear the checked member of an exclusive group.
  button_->setAutoExclusive(false);
  button_->setChecked(false);
  button_->setAutoExclusive(true);
}

CheckBox::CheckBox(QWidget* parent, std::string name, int index)
    : ToggleButton(std::move(name), index, new QCheckBox(parent)) {}

void CheckBox::SetValue(bool value) { button_->setChecked(value); }

}  // namespace fw
