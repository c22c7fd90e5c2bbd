#include "framework/ui/PushButton.h"

#include <QPushButton>

#include "framework/ui/ShownText.h"

namespace fw {

PushButton::PushButton(QWidget* parent, std::string name, int index)
    : Control(std::move(name), index, new QPushButton(parent)), button_(static_cast<QPushButton*>(Widget())) {
  // The window decides which button Return presses; the focused button does not take over.
  button_->setAutoDefault(false);
  // A click counts only on a button a person can see: none reaches a window once a first
  // click has hidden it, however fast the second one follows.
  QObject::connect(button_, &QPushButton::clicked, button_, [this] {
    if (button_->isVisible() && Action) Action();
  });
}

std::string PushButton::Caption() const { return caption_; }

void PushButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  button_->setText(ShownCaption(caption));
}

// The toolkit keeps one default button per window, the one it draws; its flag is the only one
// kept, so that Return always presses the button drawn as default.
bool PushButton::Default() const { return button_->isDefault(); }

void PushButton::SetDefault(bool value) { button_->setDefault(value); }

void PushButton::Push() {
  if (!button_->isHidden() && button_->isEnabled() && Action) Action();
}

}  // namespace fw
